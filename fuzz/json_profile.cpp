// Fuzz target: a profile in its JSON form, as convert reads it. Whatever is accepted
// writes back to JSON that reads again to the same JSON.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "chamber/ChamberJson.h"
#include "support/FuzzDoc.h"

using namespace kelvora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzDocs& docs = fuzz::FreshDocs();
  chamber::CChamberDoc* doc = docs.doc.get();
  chamber::CChamberDoc* second = docs.second.get();

  const nlohmann::json j =
      nlohmann::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (j.is_discarded()) return 0;
  if (!chamber::ProfileFromJson(j, *doc).empty()) return 0;
  const nlohmann::json written = chamber::ProfileToJson(*doc);
  if (!chamber::ProfileFromJson(written, *second).empty()) std::abort();
  if (chamber::ProfileToJson(*second) != written) std::abort();
  return 0;
}
