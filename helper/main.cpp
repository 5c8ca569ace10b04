// voltara-charge-limit: sets the charge limit of one battery. Voltara starts it through pkexec under
// the polkit action com.orlent.voltara.set-charge-limit; it writes only the charge_control_*_threshold
// attributes of a system battery in /sys/class/power_supply and prints what the driver kept:
//   end=80
//   start=75        (or start=none where the driver has no start threshold)
// Exit status: 0 applied, 2 bad arguments, 3 no such battery or threshold, 4 the driver refused a
// value, 5 any other failure; the reason is one line on standard error.

#include "helper/ChargeLimitArguments.h"
#include "helper/ChargeLimitWriter.h"

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

#ifdef VOLTARA_CHARGE_LIMIT_TEST_BUILD
constexpr bool kAcceptRoot = true;
#else
constexpr bool kAcceptRoot = false;
#endif

} // namespace

int main(int argc, char** argv)
{
    ::umask(077);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ChargeLimitArguments parsed = ChargeLimitArguments::parse(arguments, kAcceptRoot);
    if (!parsed.request) {
        std::fprintf(stderr, "voltara-charge-limit: %s\n", parsed.error.c_str());
        std::fprintf(stderr, "usage: voltara-charge-limit --battery NAME --end LEVEL [--start LEVEL]\n");
        return 2;
    }
    const ChargeLimitRequest& request = *parsed.request;
    const std::string root = request.root.value_or("/sys/class/power_supply");
    const ChargeLimitWriter::Result result = ChargeLimitWriter::apply(root, request);
    if (result.end)
        std::printf("end=%d\n", *result.end);
    if (result.start)
        std::printf("start=%d\n", *result.start);
    else
        std::printf("start=none\n");
    if (result.outcome != ChargeLimitWriter::Outcome::Applied)
        std::fprintf(stderr, "voltara-charge-limit: %s\n", result.error.c_str());
    return static_cast<int>(result.outcome);
}
