#include "cedar/value.hpp"

#include <algorithm>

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
}  // namespace

Set::Set() : elements_(empty_elements()) {}

Set Set::from(std::vector<Value> elements) {
    Set s;
    if (elements.empty()) return s;
    std::vector<Value> unique;
    unique.reserve(elements.size());
    for (auto& v : elements)
        if (std::find(unique.begin(), unique.end(), v) == unique.end()) unique.push_back(std::move(v));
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
