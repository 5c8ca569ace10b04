/*
 * Parses the helper's command line into a ChargeLimitRequest, or into the first reason it is
 * refused. parse reads option-value pairs and fills each slot once. It then checks the battery
 * name with isBatteryName and the levels with level before copying them into the request. refuse
 * clears any request, so a refused result never carries one.
 */
#include "helper/ChargeLimitArguments.h"

#include <algorithm>

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

bool ChargeLimitArguments::isBatteryName(const std::string& name)
{
    // "BAT0" and "CMB1_x" pass; "-a" fails on its first character and "a/b" on '/', so no accepted
    // name can name another folder.
    if (name.empty() || name.size() > 32 || !isAsciiAlnum(name.front()))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return isAsciiAlnum(c) || c == '_' || c == '-'; });
}

std::optional<int> ChargeLimitArguments::level(const std::string& text, int min, int max)
{
    // At most three digits, so the loop cannot overflow an int; a leading zero is refused except
    // for "0" itself.
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

ChargeLimitArguments ChargeLimitArguments::parse(const std::vector<std::string>& arguments, bool acceptRoot)
{
    ChargeLimitArguments out;
    const auto refuse = [&out](std::string why) {
        out.request.reset();
        out.error = std::move(why);
        return out;
    };
    std::optional<std::string> battery, end, start, root;
    // Stepping by two pairs each option with the argument after it; an option in the last place is
    // refused as lacking a value.
    for (size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& option = arguments[i];
        std::optional<std::string>* slot = nullptr;
        if (option == "--battery")
            slot = &battery;
        else if (option == "--end")
            slot = &end;
        else if (option == "--start")
            slot = &start;
        else if (option == "--root" && acceptRoot)
            slot = &root;
        else
            return refuse("unknown argument: " + option.substr(0, 64));
        if (*slot)
            return refuse(option + " given twice");
        if (i + 1 >= arguments.size())
            return refuse(option + " needs a value");
        *slot = arguments[i + 1];
    }
    if (!battery || !end)
        return refuse("--battery and --end are required");
    if (!isBatteryName(*battery))
        return refuse("not a battery name");
    ChargeLimitRequest request;
    request.battery = *battery;
    const auto endLevel = level(*end, 1, 100);
    if (!endLevel)
        return refuse("the end level is not a whole number from 1 to 100");
    request.end = *endLevel;
    if (start) {
        const auto startLevel = level(*start, 0, 99);
        if (!startLevel)
            return refuse("the start level is not a whole number from 0 to 99");
        // Example: --end 80 with --start 80 is refused, while --start 79 is accepted.
        if (*startLevel >= *endLevel)
            return refuse("the start level must lie below the end level");
        request.start = startLevel;
    }
    if (root) {
        if (root->empty() || root->front() != '/')
            return refuse("the root must be an absolute path");
        request.root = root;
    }
    out.request = request;
    return out;
}
