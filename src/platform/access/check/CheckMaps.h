#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/access/check/CheckContext.h"

namespace brenik::jet {

// A usage map as stored: the pages whose bit is set, and the ranges of pages the map can speak
// of at all (an inline map's window, or the blocks its map pages cover).
struct UsageBits {
  std::vector<std::uint32_t> set;  // sorted
  std::vector<std::pair<std::uint64_t, std::uint64_t>> covered;  // [first, end)
  bool inlineForm = true;                                        // else by reference

  bool covers(std::uint32_t page) const;
  bool has(std::uint32_t page) const;
};

// Reads the map the row `pointer` names and claims the pages that hold it for `owner`'s table.
// Fails (a Failure) when the map is damaged.
UsageBits readUsageBits(CheckContext& ctx, std::uint32_t pointer, const std::string& table);

}  // namespace brenik::jet
