#pragma once
// The perfect hash shared by the embedder, which searches its parameters, and the generated
// table, which probes it. Both sides must compute the same slot for the same key, so the
// function lives here once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace shell::asset_hash {

constexpr std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr std::uint64_t hash(std::uint64_t seed, std::string_view key) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ mix(seed);
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return mix(h ^ key.size());
}

// Hash and displace: the key's hash picks a bucket, and the bucket's displacement pair
// (stored as d0 * slot_count + d1) moves all keys of that bucket to free slots at once.
struct Probe {
  std::size_t bucket;
  std::uint64_t f1;
  std::uint64_t f2;
};

constexpr Probe probe(std::uint64_t seed, std::string_view key, std::size_t bucket_count,
                      std::size_t slot_count) {
  const std::uint64_t h = hash(seed, key);
  const std::uint64_t g = mix(h + 0x9e3779b97f4a7c15ULL);
  return {static_cast<std::size_t>((h >> 32) % bucket_count), h % slot_count, g % slot_count};
}

constexpr std::size_t place(const Probe& p, std::uint32_t displacement, std::size_t slot_count) {
  const std::uint64_t d0 = displacement / slot_count;
  const std::uint64_t d1 = displacement % slot_count;
  return static_cast<std::size_t>((p.f1 + d0 * p.f2 + d1) % slot_count);
}

constexpr std::size_t slot_of(std::uint64_t seed, std::span<const std::uint32_t> displacements,
                              std::size_t slot_count, std::string_view key) {
  const Probe p = probe(seed, key, displacements.size(), slot_count);
  return place(p, displacements[p.bucket], slot_count);
}

}  // namespace shell::asset_hash
