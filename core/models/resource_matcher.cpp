/*
 * Reads matcher lists from JSON text through the generic record reader and writes them back as an
 * array of one-member matcher objects.
 */
#include "core/models/resource_matcher.hpp"

namespace hm {

std::expected<std::vector<ResourceMatcher>, json::Error> read_resource_matchers(std::string_view text) {
    return json::from_text<std::vector<ResourceMatcher>>(text);
}

json::Value resource_matchers_to_json(const std::vector<ResourceMatcher>& matchers) {
    json::Array array;
    array.reserve(matchers.size());
    for (const ResourceMatcher& m : matchers) {
        json::Object object;
        // Only the matcher key is written, whichever form was read.
        object.append_unique("matcher", m.matcher);
        array.emplace_back(std::move(object));
    }
    return array;
}

}  // namespace hm
