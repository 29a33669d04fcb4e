/*
 * Implements hashing, equality, printing and construction of Cedar values. Sets drop duplicates
 * when built: up to 16 elements by linear scan, above that through a SetIndex. Records are sorted
 * by name with later duplicates winning, so lookup can binary search. Set and record hashes sum
 * mixed member hashes so member order does not matter. hash_value dispatches on kind, and
 * operator== compares content after a pointer shortcut.
 */
#include "cedar/value.hpp"

#include <algorithm>
#include <array>
#include <functional>

#include "base/keyed_hash.hpp"
#include "cedar/hash_mix.hpp"
#include "cedar/identifier.hpp"

namespace cedar {

namespace {
// Every empty Record shares this one vector, so default construction allocates nothing.
const std::shared_ptr<const std::vector<Field>>& empty_fields() {
    static const auto empty = std::make_shared<const std::vector<Field>>();
    return empty;
}

// Values come from callers; their hashes are keyed so that no caller can
// choose values that share a bucket of a set's index.
std::uint64_t text_hash(std::string_view text) noexcept { return base::keyed_hash(text); }

// Members are mixed once more before summing, so the sum is not a linear
// function of the member hashes.
std::uint64_t record_hash(const Record& r) noexcept {
    std::uint64_t sum = 0;
    for (const auto& f : r) sum += mix64(hash_combine(text_hash(f.name), hash_value(f.value)));
    // The field count is combined with the sum, so it enters the hash as well as the members.
    return hash_combine(r.size(), sum);
}

// Up to this size a linear scan beats hashing.
constexpr std::size_t indexed_above = 16;

bool by_name(const Field& x, const Field& y) noexcept { return name_before(x.name, y.name); }

// Distinct names in order: the record can take the fields as they are.
bool strictly_ascending(const std::vector<Field>& fields) noexcept {
    return std::adjacent_find(fields.begin(), fields.end(),
                              [](const Field& x, const Field& y) { return !name_before(x.name, y.name); }) == fields.end();
}

// Up to this size the fields are ordered through a table of positions on
// the stack, so each one moves about once; std::stable_sort would move them
// log n times and take a buffer from the heap.
constexpr std::size_t ordered_in_place_up_to = 32;

void order_small(std::vector<Field>& fields) {
    // source[k]: the position of the field that belongs at k.
    std::array<std::uint8_t, ordered_in_place_up_to> source;
    const std::size_t n = fields.size();
    // An insertion sort of positions: field i is slotted after every earlier field whose name is
    // not after its own, so equal names keep input order. Example: names b, a, b give source = 1,
    // 0, 2.
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t k = i;
        for (; k > 0 && name_before(fields[i].name, fields[source[k - 1]].name); --k) source[k] = source[k - 1];
        // A position fits in a byte because only up to 32 fields take this path.
        source[k] = static_cast<std::uint8_t>(i);
    }
    // Each cycle of the permutation is followed once, with one field aside.
    for (std::size_t k = 0; k < n; ++k) {
        // Example with source = 1, 0, 2: at k = 0, field 0 is set aside and field 1 moves into
        // slot 0; source[1] == 0 ends the cycle, so the aside field lands in slot 1. Slots 1 and 2
        // are then already fixed.
        if (source[k] == k) continue;
        Field aside = std::move(fields[k]);
        std::size_t hole = k;
        while (source[hole] != k) {
            const std::size_t from = source[hole];
            fields[hole] = std::move(fields[from]);
            source[hole] = static_cast<std::uint8_t>(hole);
            hole = from;
        }
        fields[hole] = std::move(aside);
        source[hole] = static_cast<std::uint8_t>(hole);
    }
}

// Sorts by name, stably, and keeps the last of equal names in place.
void sort_keeping_last(std::vector<Field>& fields) {
    if (fields.size() <= ordered_in_place_up_to) order_small(fields);
    else std::stable_sort(fields.begin(), fields.end(), by_name);
    // Equal names are now adjacent and in input order, and each later one overwrites the kept
    // value, so the last duplicate wins: (a,1), (a,2), (b,3) becomes (a,2), (b,3). from() never
    // passes an empty vector, so begin() + 1 is valid.
    auto kept = fields.begin();
    for (auto it = fields.begin() + 1; it != fields.end(); ++it) {
        if (kept->name == it->name) kept->value = std::move(it->value);
        else if (++kept != it) *kept = std::move(*it);
    }
    fields.erase(kept + 1, fields.end());
}

}  // namespace

std::uint64_t hash_value(const Value& v) noexcept {
    // The kind is combined with the content hash, so true and the long 1 feed different inputs to
    // hash_combine.
    const auto kind = static_cast<std::uint64_t>(v.kind());
    switch (v.kind()) {
        case Kind::Bool: return hash_combine(kind, base::keyed_hash(std::uint64_t{v.as_bool()}));
        case Kind::Long: return hash_combine(kind, base::keyed_hash(static_cast<std::uint64_t>(v.as_long())));
        case Kind::String: return hash_combine(kind, text_hash(v.as_string()));
        case Kind::Entity: return hash_combine(kind, EntityUidHash{}(v.as_entity()));
        case Kind::Set: return hash_combine(kind, v.as_set().hash());
        case Kind::Record: return hash_combine(kind, record_hash(v.as_record()));
        case Kind::Extension: {
            const ExtensionValue& e = v.as_extension();
            // The type name is mixed in as well, matching operator==, which requires equal type
            // names.
            return hash_combine(hash_combine(kind, text_hash(e.type_name())), base::keyed_hash(e.hash()));
        }
    }
    return kind;
}

Set::Set() {
    // All default sets share one empty body with no index.
    static const auto empty = std::make_shared<const Body>();
    body_ = empty;
}

Set Set::from(std::vector<Value> elements) {
    Set s;
    if (elements.empty()) return s;
    auto body = std::make_shared<Body>();
    std::vector<Value>& unique = body->elements;
    unique.reserve(elements.size());
    // Small inputs drop duplicates by a linear scan of at most 16 elements and carry no index;
    // contains() then scans too.
    if (elements.size() <= indexed_above) {
        for (auto& v : elements)
            if (std::find(unique.begin(), unique.end(), v) == unique.end()) unique.push_back(std::move(v));
    } else {
        SetIndex& index = body->index.emplace();
        for (auto& v : elements) {
            const std::uint64_t h = hash_value(v);
            // A value equal to an earlier one is skipped, so the first occurrence keeps its place.
            if (index.find(unique, v, h)) continue;
            unique.push_back(std::move(v));
            index.append(h);
        }
        // Releases the capacity reserved for dropped duplicates.
        unique.shrink_to_fit();
    }
    s.body_ = std::move(body);
    return s;
}

bool Set::contains(const Value& v) const {
    const auto& elements = body_->elements;
    if (body_->index) return body_->index->find(elements, v, hash_value(v)).has_value();
    return std::find(elements.begin(), elements.end(), v) != elements.end();
}

std::uint64_t Set::hash() const noexcept {
    // Threads racing here compute and store the same value.
    std::uint64_t h = body_->hash.load(std::memory_order_relaxed);
    if (h != 0) return h;
    std::uint64_t sum = 0;
    for (const auto& v : *this) sum += mix64(hash_value(v));
    h = hash_combine(size(), sum);
    // A computed 0 would read as not computed and be redone on every call, so it is stored as 1.
    if (h == 0) h = 1;
    body_->hash.store(h, std::memory_order_relaxed);
    return h;
}

bool operator==(const Set& a, const Set& b) {
    // A shared body means the same set. Otherwise equal sizes, plus every element of one found in
    // the other, suffice, since both hold only distinct elements.
    if (a.body_ == b.body_) return true;
    if (a.size() != b.size()) return false;
    // Look up in the indexed side when there is one.
    const Set& looked_up = b.body_->index ? b : a;
    const Set& scanned = &looked_up == &b ? a : b;
    for (const auto& v : scanned)
        if (!looked_up.contains(v)) return false;
    return true;
}

Record::Record() : fields_(empty_fields()) {}

Record Record::from(std::vector<Field> fields) {
    Record r;
    if (fields.empty()) return r;
    if (!strictly_ascending(fields)) sort_keeping_last(fields);
    r.fields_ = std::make_shared<const std::vector<Field>>(std::move(fields));
    return r;
}

const Value* Record::find(std::string_view key) const noexcept {
    // A binary search with the same name order the fields were sorted by; a key that is not
    // present gives null.
    auto it = std::lower_bound(fields_->begin(), fields_->end(), key,
                               [](const Field& f, std::string_view k) { return name_before(f.name, k); });
    if (it == fields_->end() || it->name != key) return nullptr;
    return &it->value;
}

bool operator==(const Record& a, const Record& b) {
    if (a.fields_ == b.fields_) return true;
    // Separate bodies are compared field by field; both are sorted by name, so equal records hold
    // equal vectors.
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
    // The variant index is the Kind, so values of different kinds are unequal without looking at
    // their content.
    if (a.data_.index() != b.data_.index()) return false;
    switch (a.kind()) {
        case Kind::Bool: return a.as_bool() == b.as_bool();
        case Kind::Long: return a.as_long() == b.as_long();
        case Kind::String: {
            const auto& x = std::get<Value::StringPtr>(a.data_);
            const auto& y = std::get<Value::StringPtr>(b.data_);
            // Equal pointers mean shared data; otherwise the contents are compared.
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
