#pragma once
// Locale-independent number texts ("." decimal separator, no grouping), like C's "%.Nf".
#include <cstdint>
#include <string>

namespace dorvik::numfmt {

// Fixed-point with `decimals` digits after the point: fixed(1.005, 2) == "1.00" or "1.01" exactly as printf rounds.
std::string fixed(double value, int decimals);

// Shortest text that reads back as the same double ("0.1", "1e+300").
std::string shortest(double value);

// As shortest, with at least one fraction digit where it would have none ("5.0", "12.5", "1e+300"), and "nan",
// "inf", "-inf" for the values that are not finite.
std::string shortestWithFraction(double value);

// Integer text.
std::string integer(int64_t value);

// Integer text with thousands grouped by commas ("8,000,000").
std::string grouped(uint64_t value);

// A byte count the way a file manager shows it: decimal units; bytes below a kilobyte, whole kilobytes below
// what would round to 1000 KB, then megabytes with one fraction digit or, from what would round to 1000 MB,
// gigabytes with two; trailing zeros dropped, thousands grouped with commas ("150 bytes", "3 KB", "1.5 MB",
// "1.25 GB", "4,000 GB"). Every size on screen goes through this one text.
std::string byteCount(uint64_t bytes);

}  // namespace dorvik::numfmt
