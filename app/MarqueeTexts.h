#pragma once
// The program's own fixed texts that more than one window uses: its name, where its users find
// the product on the web and write to, and the tips of the day.
#include <string>
#include <vector>

inline constexpr const char* kMarqueeName = "Marquee";
inline constexpr const char* kMarqueeWebsite = "https://marquee.example.org/";
inline constexpr const char* kMarqueeSupportAddress = "support@marquee.example.org";

// The tips in their stored order.
const std::vector<std::string>& MarqueeTips();
