// ConnectionProperties: a connection text parsed into its key=value settings by the usual rules
// (';'-separated, keys case-insensitive and trimmed, values optionally quoted with " or ' where a
// doubled quote stands for one, unknown keys kept in order), and written back as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Status.h"

namespace provider {

class ConnectionProperties {
  public:
    // kSyntax with a message showing the position when the text breaks the rules
    // (an unterminated quote, a key without '=').
    static base::Result<ConnectionProperties> Parse(std::u16string_view text);

    // The value of a key (case-insensitive), or nothing.
    std::optional<std::u16string> Get(std::u16string_view key) const;
    // Sets a key, replacing an existing one of the same name in place, else appending.
    void Set(std::u16string_view key, std::u16string value);
    void Remove(std::u16string_view key);
    const std::vector<std::pair<std::u16string, std::u16string>>& items() const { return items_; }

    // "key=value;..." with values quoted where they need it.
    std::u16string ToString() const;

  private:
    std::vector<std::pair<std::u16string, std::u16string>> items_;
};

}  // namespace provider
