/*
 * Builds a hash-and-displace table over a fixed key set. try_seed hashes every key once under a
 * seed into a bucket and a probe. It then gives each bucket, largest first, the smallest
 * displacement that lands all of that bucket's keys on free and distinct slots. build_perfect_hash
 * tries seeds 1 to 1000 in order and keeps the first seed that places every bucket, so the same
 * keys always yield the same table.
 */
#include "perfect_hash.h"

#include <algorithm>
#include <numeric>

#include "context/asset_hash.h"

namespace shell::embed {
namespace {

// Larger buckets are placed first while the table is still empty; a bucket that finds no
// displacement sends the search back to a new seed.
bool try_seed(const std::vector<std::string>& keys, std::uint64_t seed, PerfectHash& out) {
  const std::size_t n = keys.size();
  // There are about a quarter more slots than keys: 8 keys give 8 + 2 + 1 = 11 slots and 2
  // buckets, and an empty key set still gets 1 slot and 1 bucket.
  const std::size_t slot_count = n + n / 4 + 1;
  const std::size_t bucket_count = std::max<std::size_t>(1, (n + 3) / 4);
  // The cap of 1 << 24 keeps every tried displacement small enough for the uint32 cast below.
  const std::uint64_t displacement_limit =
      std::min<std::uint64_t>(std::uint64_t{slot_count} * slot_count, 1u << 24);

  std::vector<asset_hash::Probe> probes(n);
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) {
    probes[i] = asset_hash::probe(seed, keys[i], bucket_count, slot_count);
    buckets[probes[i].bucket].push_back(i);
  }
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  // A stable sort keeps equal-sized buckets in bucket order, so the search takes the same path on
  // every run.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  std::vector<bool> taken(slot_count, false);
  // out is reset for each seed, so a failed seed leaves no slots or displacements for the next try
  // to read.
  out = PerfectHash{seed, slot_count, std::vector<std::uint32_t>(bucket_count, 0),
                    std::vector<std::size_t>(n, 0)};
  std::vector<std::size_t> slots;
  for (std::size_t bucket : order) {
    const auto& members = buckets[bucket];
    // Buckets are sorted by size, largest first, so the first empty one means all the remaining
    // ones are empty too.
    if (members.empty())
      break;
    bool placed = false;
    for (std::uint64_t d = 0; d < displacement_limit && !placed; ++d) {
      slots.clear();
      placed = true;
      for (std::size_t key : members) {
        const std::size_t slot =
            asset_hash::place(probes[key], static_cast<std::uint32_t>(d), slot_count);
        // slots catches two keys of the same bucket landing on one slot, which taken cannot see
        // until the whole bucket is committed below.
        if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) {
          placed = false;
          break;
        }
        slots.push_back(slot);
      }
      if (placed) {
        out.displacements[bucket] = static_cast<std::uint32_t>(d);
        for (std::size_t i = 0; i < members.size(); ++i) {
          taken[slots[i]] = true;
          out.slot_of_key[members[i]] = slots[i];
        }
      }
    }
    if (!placed)
      return false;
  }
  return true;
}

}  // namespace

std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys) {
  // Displacements encode d0 * slot_count + d1 in 32 bits.
  if (keys.size() > 50000)
    return std::nullopt;
  PerfectHash result;
  for (std::uint64_t seed = 1; seed <= 1000; ++seed)
    if (try_seed(keys, seed, result))
      return result;
  return std::nullopt;
}

}  // namespace shell::embed
