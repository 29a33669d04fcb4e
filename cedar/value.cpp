#include "cedar/value.hpp"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "cedar/identifier.hpp"

namespace cedar {

namespace {
const std::shared_ptr<const std::vector<Value>>& empty_elements() {
    static const auto empty = std::make_shared<const std::vector<Value>>();
    return empty;
}
const std::shared_ptr<const std::vector<Field>>& empty_fields() {
    static const auto empty = std::make_shared<const std::vector<Field>>();
    return empty;
}
std::size_t mix(std::size_t h, std::size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

// Consistent with Cedar equality: equal values hash alike. Sets and records
// combine their members order-independently; extension values hash by type
// only, leaving the rest to equality.
std::size_t hash_value(const Value& v) {
    std::size_t h = static_cast<std::size_t>(v.kind());
    switch (v.kind()) {
        case Kind::Bool: return mix(h, v.as_bool());
        case Kind::Long: return mix(h, std::hash<std::int64_t>{}(v.as_long()));
        case Kind::String: return mix(h, std::hash<std::string>{}(v.as_string()));
        case Kind::Entity: return mix(h, EntityUidHash{}(v.as_entity()));
        case Kind::Set: {
            std::size_t sum = 0;
            for (const auto& e : v.as_set()) sum += hash_value(e);
            return mix(h, sum);
        }
        case Kind::Record: {
            std::size_t sum = 0;
            for (const auto& f : v.as_record()) sum += mix(std::hash<std::string>{}(f.name), hash_value(f.value));
            return mix(h, sum);
        }
        case Kind::Extension: return mix(h, std::hash<std::string_view>{}(v.as_extension().type_name()));
    }
    return h;
}

// Below this size a linear scan beats hashing.
constexpr std::size_t hashed_dedup_threshold = 16;

}  // namespace

Set::Set() : elements_(empty_elements()) {}

Set Set::from(std::vector<Value> elements) {
    Set s;
    if (elements.empty()) return s;
    std::vector<Value> unique;
    unique.reserve(elements.size());
    if (elements.size() <= hashed_dedup_threshold) {
        for (auto& v : elements)
            if (std::find(unique.begin(), unique.end(), v) == unique.end()) unique.push_back(std::move(v));
    } else {
        struct Hash {
            std::size_t operator()(const Value* v) const { return hash_value(*v); }
        };
        struct Eq {
            bool operator()(const Value* a, const Value* b) const { return *a == *b; }
        };
        std::unordered_set<const Value*, Hash, Eq> seen;
        seen.reserve(elements.size());
        for (const auto& v : elements)
            if (seen.insert(&v).second) unique.push_back(v);
    }
    s.elements_ = std::make_shared<const std::vector<Value>>(std::move(unique));
    return s;
}

bool Set::contains(const Value& v) const {
    return std::find(elements_->begin(), elements_->end(), v) != elements_->end();
}

bool operator==(const Set& a, const Set& b) {
    if (a.elements_ == b.elements_) return true;
    if (a.size() != b.size()) return false;
    for (const auto& v : a)
        if (!b.contains(v)) return false;
    return true;
}

Record::Record() : fields_(empty_fields()) {}

Record Record::from(std::vector<Field> fields) {
    Record r;
    if (fields.empty()) return r;
    std::stable_sort(fields.begin(), fields.end(),
                     [](const Field& x, const Field& y) { return x.name < y.name; });
    std::vector<Field> unique;
    unique.reserve(fields.size());
    for (auto& f : fields) {
        if (!unique.empty() && unique.back().name == f.name) unique.back().value = std::move(f.value);
        else unique.push_back(std::move(f));
    }
    r.fields_ = std::make_shared<const std::vector<Field>>(std::move(unique));
    return r;
}

const Value* Record::find(std::string_view key) const noexcept {
    auto it = std::lower_bound(fields_->begin(), fields_->end(), key,
                               [](const Field& f, std::string_view k) { return f.name < k; });
    if (it == fields_->end() || it->name != key) return nullptr;
    return &it->value;
}

bool operator==(const Record& a, const Record& b) {
    if (a.fields_ == b.fields_) return true;
    return *a.fields_ == *b.fields_;
}

std::string_view Value::type_name() const noexcept {
    switch (kind()) {
        case Kind::Bool: return "bool";
        case Kind::Long: return "long";
        case Kind::String: return "string";
        case Kind::Entity: return "entity";
        case Kind::Set: return "set";
        case Kind::Record: return "record";
        case Kind::Extension: return as_extension().type_name();
    }
    return "value";
}

std::string Value::to_cedar() const {
    switch (kind()) {
        case Kind::Bool: return as_bool() ? "true" : "false";
        case Kind::Long: return std::to_string(as_long());
        case Kind::String: return quote(as_string());
        case Kind::Entity: return as_entity().to_string();
        case Kind::Set: {
            std::string out = "[";
            bool first = true;
            for (const auto& v : as_set()) {
                if (!first) out += ", ";
                first = false;
                out += v.to_cedar();
            }
            return out + "]";
        }
        case Kind::Record: {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : as_record()) {
                if (!first) out += ", ";
                first = false;
                out += quote(k) + ": " + v.to_cedar();
            }
            return out + "}";
        }
        case Kind::Extension: return as_extension().to_cedar();
    }
    return {};
}

bool operator==(const Value& a, const Value& b) {
    if (a.data_.index() != b.data_.index()) return false;
    switch (a.kind()) {
        case Kind::Bool: return a.as_bool() == b.as_bool();
        case Kind::Long: return a.as_long() == b.as_long();
        case Kind::String: {
            const auto& x = std::get<Value::StringPtr>(a.data_);
            const auto& y = std::get<Value::StringPtr>(b.data_);
            return x == y || *x == *y;
        }
        case Kind::Entity: {
            const auto& x = std::get<Value::EntityPtr>(a.data_);
            const auto& y = std::get<Value::EntityPtr>(b.data_);
            return x == y || *x == *y;
        }
        case Kind::Set: return a.as_set() == b.as_set();
        case Kind::Record: return a.as_record() == b.as_record();
        case Kind::Extension: {
            const auto& x = a.as_extension();
            const auto& y = b.as_extension();
            return x.type_name() == y.type_name() && x.equals(y);
        }
    }
    return false;
}

}  // namespace cedar
