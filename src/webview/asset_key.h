#pragma once
// Turning a decoded request path into a key of the embedded-file table. The embedder uses the
// same function to refuse file names that would collide once normalised.

#include <string>
#include <string_view>

namespace shell {

// Segments split at "/" and "\"; empty and "." segments dropped, ".." kept; "/" + the rest
// joined with "/". A drive ("C:") or device ("\\server", "//?") prefix is kept in front, so the
// key does not begin with "/" and matches no file.
std::string normalise_asset_key(std::string_view path);

}  // namespace shell
