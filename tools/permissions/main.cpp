// permission_catalogue_gen --output <file.cpp> --capability <capability.json> <manifest.json>...
//
// Reads the manifests and the capability, checks every set, expands the capability and writes
// the source of the permission tables. The output is replaced only when its text changes, so an
// unchanged catalogue recompiles nothing.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "catalogue.h"
#include "emit.h"
#include "expand.h"
#include "generated_file.h"

namespace {

using shell::Error;
using shell::Result;
using namespace shell::permissions;

// Binary mode hands the bytes to the parser unchanged. Parse errors come back as a discarded value
// rather than as an exception.
Result<nlohmann::json> read_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return Error{path + ": cannot be read"};
  nlohmann::json value = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded())
    return Error{path + ": not valid JSON"};
  return value;
}

Result<void> run(int argc, char** argv) {
  std::string output, capability_path;
  std::vector<std::string> manifest_paths;
  // A flag with no value after it, such as a trailing "--output", is taken as a manifest path. A
  // repeated flag keeps its last value.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--output" || arg == "--capability") && i + 1 < argc) {
      (arg == "--output" ? output : capability_path) = argv[++i];
    } else {
      manifest_paths.push_back(arg);
    }
  }
  if (output.empty() || capability_path.empty() || manifest_paths.empty())
    return Error{
        "usage: permission_catalogue_gen --output <file.cpp> --capability <capability.json> "
        "<manifest.json>..."};

  ManifestRegistry registry;
  // All manifests are added before check_sets runs, since a set may name members of manifests that
  // come later on the command line.
  for (const auto& path : manifest_paths) {
    Result<nlohmann::json> document = read_json(path);
    if (!document)
      return Error{document.error()};
    if (auto ok = tool::add_manifest(registry, *document, path); !ok)
      return ok;
  }
  if (auto ok = tool::check_sets(registry); !ok)
    return ok;

  Result<nlohmann::json> capability_document = read_json(capability_path);
  if (!capability_document)
    return Error{capability_document.error()};
  Result<tool::Capability> capability =
      tool::read_capability(*capability_document, capability_path);
  if (!capability)
    return Error{capability.error()};
  // Every earlier step returns on error, so write_if_changed is reached only when reading,
  // checking and expanding all succeeded.
  Result<tool::ResolvedTables> tables = tool::expand_capability(registry, *capability);
  if (!tables)
    return Error{tables.error()};

  return shell::tool::write_if_changed(output, tool::emit_permission_data(registry, *tables));
}

}  // namespace

// Any error is printed with the tool's name as a prefix, and the process exits with 1.
int main(int argc, char** argv) {
  Result<void> ok = run(argc, argv);
  if (!ok) {
    std::cerr << "permission_catalogue_gen: " << ok.error() << "\n";
    return 1;
  }
  return 0;
}
