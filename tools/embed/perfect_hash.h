#pragma once
// The search for a hash-and-displace table over a fixed key set, so that the shell finds any
// key with one hash and one probe.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shell::embed {

struct PerfectHash {
  std::uint64_t seed = 0;
  std::size_t slot_count = 0;
  std::vector<std::uint32_t> displacements;  // one per bucket
  std::vector<std::size_t> slot_of_key;      // parallel to the keys given
};

// Nothing only when no seed of a generous number of tries separates the keys.
std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys);

}  // namespace shell::embed
