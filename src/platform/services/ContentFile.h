// Content files kept for the process. A start reads the same files many times
// over (each load checks the levels and prefabs it then builds when shown;
// several services read config.json): each is read and parsed once, and read
// again only when it may have changed since. A file whose inode, size, change
// and modification times are those of its last read is taken as read, unless
// it changed so shortly before that read that a later edit could carry the
// same times; a text read again and found the same keeps its parse.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/services/BoundedFile.h"

namespace platform {

class ContentFile {
 public:
  // What BoundedFile::Read gives: the same object again while the file stays
  // as it was read. A file that cannot be read is never kept.
  static std::shared_ptr<const BoundedFile::Result> Read(const std::filesystem::path& path,
                                                         size_t limit);

  struct Parsed {
    std::shared_ptr<const BoundedFile::Result> file;
    // Null when the file was not read, or its text is not JSON within JsonLimits.
    std::shared_ptr<const nlohmann::json> json;
    std::string limits;   // what JsonLimits found wrong, or empty
    std::string invalid;  // the parser's message when the text is not JSON
    size_t invalidByte = 0;

    // The JSON, or platform::Error "<shownAs>: <what is wrong>": the file's own
    // problem (missing, not a regular file, too large), what JsonLimits found,
    // or "not valid JSON: <the parser's message>".
    std::shared_ptr<const nlohmann::json> JsonOrThrow(const std::string& shownAs) const;
  };
  // The file as Read gives it, and its JSON, parsed once for each text it has had.
  static Parsed ReadJson(const std::filesystem::path& path, size_t limit);
};

}  // namespace platform
