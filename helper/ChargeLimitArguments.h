#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line of voltara-charge-limit, checked strictly: the program runs as root for whoever
// may start it, so nothing the caller passes becomes a path or reaches the driver unchecked.
//
//   voltara-charge-limit --battery NAME --end LEVEL [--start LEVEL]
//
// NAME is a power-supply name (a letter or digit, then letters, digits, '_' or '-', at most 32),
// never a path; LEVEL is a whole number in decimal digits only: the end level 1 … 100, the start
// level 0 … 99 and below the end level. Every option once, nothing else. A test build alone also
// takes --root DIR, the folder that stands for /sys/class/power_supply.
struct ChargeLimitRequest {
    std::string battery;
    int end = 100;
    std::optional<int> start;
    std::optional<std::string> root;   // test builds only
};

struct ChargeLimitArguments {
    std::optional<ChargeLimitRequest> request;
    std::string error;   // why the arguments were refused, when request is none

    // `arguments` without the program's name. `acceptRoot` is true in the test build only.
    static ChargeLimitArguments parse(const std::vector<std::string>& arguments, bool acceptRoot);
    static bool isBatteryName(const std::string& name);
    // A level of digits only ("80"; never "+80", " 80", "80.0", "0x50", "080" or "-1") within
    // [min, max].
    static std::optional<int> level(const std::string& text, int min, int max);
};
