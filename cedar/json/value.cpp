#include "cedar/json/value.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "cedar/extension_registry.hpp"
#include "cedar/extension_types.hpp"

namespace cedar {

namespace {

constexpr std::size_t max_json_depth = 512;

std::string kind_of(const hm::json::Value& j) {
    if (j.is_null()) return "null";
    if (j.is_bool()) return "a boolean";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a string";
    if (j.is_array()) return "an array";
    return "an object";
}

// {"type": string, "id": string}; other members are ignored, as Cedar does.
// Null when the object does not have that shape.
struct UidShape {
    const std::string* type;
    const std::string* id;
};
std::optional<UidShape> uid_shape(const hm::json::Value& j) {
    const hm::json::Object* o = j.if_object();
    if (!o) return std::nullopt;
    const hm::json::Value* type = o->find("type");
    const hm::json::Value* id = o->find("id");
    if (!type || !id || !type->is_string() || !id->is_string()) return std::nullopt;
    return UidShape{&type->as_string(), &id->as_string()};
}

std::expected<EntityUid, std::string> make_uid(const UidShape& shape) {
    auto t = EntityType::parse(*shape.type);
    if (!t) return std::unexpected(t.error());
    return EntityUid{std::move(*t), *shape.id};
}

std::expected<Value, std::string> convert(const hm::json::Value& j, std::size_t depth);

std::unexpected<std::string> attribute_error(const hm::json::Member& m, const std::string& error) {
    return std::unexpected("in attribute `" + m.key + "`: " + error);
}

// Up to this many members a record's fields are built straight in name
// order, which spares Record::from moving them into it.
constexpr std::size_t slotted_up_to = 32;
using Slots = std::array<std::uint8_t, slotted_up_to>;

// slot[i]: the place of member i among the members sorted by key, members
// with equal keys kept in their order.
Slots name_order_slots(const std::vector<hm::json::Member>& members) {
    Slots order;  // order[k]: the member at place k
    for (std::size_t i = 0; i < members.size(); ++i) {
        std::size_t k = i;
        for (; k > 0 && name_before(members[i].key, members[order[k - 1]].key); --k) order[k] = order[k - 1];
        order[k] = static_cast<std::uint8_t>(i);
    }
    Slots slot;
    for (std::size_t k = 0; k < members.size(); ++k) slot[order[k]] = static_cast<std::uint8_t>(k);
    return slot;
}

// The body of an `__extn` escape: {"fn": string, "arg": value} or
// {"fn": string, "args": [values]}. Nullopt when it has neither shape, in
// which case the object is an ordinary record.
std::optional<std::expected<Value, std::string>> extension_call(const hm::json::Value& body, std::size_t depth) {
    const hm::json::Object* o = body.if_object();
    if (!o) return std::nullopt;
    const hm::json::Value* fn = o->find("fn");
    const hm::json::Value* arg = o->find("arg");
    const hm::json::Value* args = o->find("args");
    if (!fn || !fn->is_string()) return std::nullopt;
    if (!arg && !(args && args->is_array())) return std::nullopt;
    std::vector<Value> values;
    if (arg) {
        auto v = convert(*arg, depth + 1);
        if (!v) return v;
        values.push_back(std::move(*v));
    } else {
        for (const auto& a : args->as_array()) {
            auto v = convert(a, depth + 1);
            if (!v) return v;
            values.push_back(std::move(*v));
        }
    }
    const ExtensionFunction* f = ExtensionRegistry::instance().find(fn->as_string());
    if (!f) return std::unexpected("extension function `" + fn->as_string() + "` does not exist");
    auto r = f->call(values);
    if (!r) return std::unexpected(std::move(r.error().message));
    return std::move(*r);
}

// Text written by its source, which a C++ caller could hand in but Cedar
// cannot read. Out of line, so the conversion of objects stays inlined.
[[gnu::cold, gnu::noinline]] std::unexpected<std::string> prewritten_text() {
    return std::unexpected(std::string("prewritten JSON text is not a Cedar value"));
}

// The index of kind T in a JSON value's storage, for a switch over the kinds
// that compiles to one jump table.
template <class T, std::size_t I = 0>
consteval std::size_t json_kind() {
    using Storage = hm::json::Value::Storage;
    static_assert(I < std::variant_size_v<Storage>, "not a kind of JSON value");
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Storage>, T>) return I;
    else return json_kind<T, I + 1>();
}
// convert names a case for each kind: one added to the storage needs its own.
static_assert(std::variant_size_v<hm::json::Value::Storage> == 9);

std::expected<Value, std::string> convert(const hm::json::Value& j, std::size_t depth) {
    if (depth > max_json_depth) return std::unexpected(std::string("JSON value nested too deeply"));
    switch (j.storage().index()) {
        case json_kind<std::nullptr_t>(): return std::unexpected(std::string("null is not a Cedar value"));
        case json_kind<bool>(): return Value(j.as_bool());
        case json_kind<std::uint64_t>():
            if (j.as_u64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return std::unexpected("integer " + std::to_string(j.as_u64()) + " is out of range for a Cedar long");
            return Value(static_cast<std::int64_t>(j.as_u64()));
        case json_kind<std::int64_t>(): return Value(j.as_i64());
        case json_kind<double>(): return std::unexpected(std::string("floating-point numbers are not Cedar values"));
        // Copied once, straight into the shared string.
        case json_kind<std::string>(): return Value(std::make_shared<const std::string>(j.as_string()));
        case json_kind<hm::json::Array>(): {
            std::vector<Value> items;
            items.reserve(j.as_array().size());
            for (const auto& e : j.as_array()) {
                auto v = convert(e, depth + 1);
                if (!v) return v;
                items.push_back(std::move(*v));
            }
            return Value(Set::from(std::move(items)));
        }
        case json_kind<hm::json::Object>(): break;
        case json_kind<hm::json::WrittenJson>():
        default:  // also a value left valueless by a failed emplace
            return prewritten_text();
    }
    // An object whose only member is an escape of the right shape is an
    // entity or extension value; anything else is a record, even one with
    // a malformed escape.
    const hm::json::Object& o = j.as_object();
    if (o.size() == 1) {
        const auto& m = o.members().front();
        if (m.key == "__entity") {
            if (auto shape = uid_shape(m.value)) {
                auto uid = make_uid(*shape);
                if (!uid) return std::unexpected(uid.error());
                return Value(std::move(*uid));
            }
        } else if (m.key == "__extn") {
            if (auto call = extension_call(m.value, depth)) return std::move(*call);
        } else if (m.key == "__expr" && m.value.is_string()) {
            return std::unexpected(std::string("the `__expr` escape is no longer supported"));
        }
    }
    // Members are converted in their own order, so that the first failing
    // one is reported.
    const auto& members = o.members();
    std::vector<Field> fields;
    if (members.size() <= slotted_up_to) {
        const Slots slot = name_order_slots(members);
        fields.resize(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            auto v = convert(members[i].value, depth + 1);
            if (!v) return attribute_error(members[i], v.error());
            Field& field = fields[slot[i]];
            field.name = members[i].key;
            field.value = std::move(*v);
        }
    } else {
        fields.reserve(members.size());
        for (const auto& m : members) {
            auto v = convert(m.value, depth + 1);
            if (!v) return attribute_error(m, v.error());
            fields.emplace_back(m.key, std::move(*v));
        }
    }
    return Value(Record::from(std::move(fields)));
}

hm::json::Value extn(std::string fn, hm::json::Value arg) {
    using hm::json::Object;
    return Object{{"__extn", Object{{"fn", std::move(fn)}, {"arg", std::move(arg)}}}};
}

hm::json::Value extension_to_json(const Value& v) {
    using hm::json::Object;
    if (const auto* d = as_decimal(v)) return extn("decimal", d->to_string());
    if (const auto* ip = as_ipaddr(v)) return extn("ip", ip->to_string());
    if (const auto* d = as_duration(v)) return extn("duration", d->to_string());
    if (const auto* t = as_datetime(v)) {
        // A datetime is an offset from the epoch; any instant can be written so.
        hm::json::Array args{extn("datetime", "1970-01-01"),
                             extn("duration", std::to_string(t->epoch_milliseconds()) + "ms")};
        return Object{{"__extn", Object{{"fn", "offset"}, {"args", std::move(args)}}}};
    }
    return {};
}

}  // namespace

std::expected<Value, std::string> value_from_json(const hm::json::Value& json) { return convert(json, 0); }

std::expected<Record, std::string> context_from_json(const hm::json::Value& json) {
    if (!json.is_object()) return std::unexpected("the context must be a JSON object, found " + kind_of(json));
    auto v = convert(json, 0);
    if (!v) return std::unexpected("in the context: " + v.error());
    if (!v->is_record()) return std::unexpected("the context must be a record, found " + v->to_cedar());
    return v->as_record();
}

std::expected<EntityUid, std::string> entity_uid_from_json(const hm::json::Value& json) {
    const hm::json::Object* o = json.if_object();
    if (o && o->size() == 1 && o->members().front().key == "__entity") {
        if (auto shape = uid_shape(o->members().front().value)) return make_uid(*shape);
    }
    if (auto shape = uid_shape(json)) return make_uid(*shape);
    return std::unexpected("expected an entity reference {\"type\": ..., \"id\": ...}, found " + kind_of(json));
}

hm::json::Value value_to_json(const Value& value) {
    using hm::json::Object;
    switch (value.kind()) {
        case Kind::Bool: return hm::json::Value(value.as_bool());
        case Kind::Long: return hm::json::Value(static_cast<long long>(value.as_long()));
        case Kind::String: return hm::json::Value(value.as_string());
        case Kind::Entity: {
            Object uid{{"type", value.as_entity().type.str()}, {"id", value.as_entity().id}};
            return Object{{"__entity", std::move(uid)}};
        }
        case Kind::Set: {
            hm::json::Array a;
            for (const auto& v : value.as_set()) a.push_back(value_to_json(v));
            return a;
        }
        case Kind::Record: {
            Object o;
            for (const auto& [k, v] : value.as_record()) o.append_unique(k, value_to_json(v));
            return o;
        }
        case Kind::Extension: return extension_to_json(value);
    }
    return {};
}

}  // namespace cedar
