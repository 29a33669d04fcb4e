/*
 * Runs one test file in the integration-test JSON format. It reads the file, loads the policy text
 * and the entity JSON that the file names relative to `root`, then authorizes each request. For
 * each request it compares the decision, the determining policy ids and the erroring policy ids
 * with the expected ones. A failure to read or parse the test, its policies or its entities is
 * charged to every request through `fail_all`. When the test names a schema, bare {"type","id"}
 * objects in entity attributes, tags and request contexts are wrapped as explicit entity
 * references before loading.
 */
#include "conformance_case.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "cedar/authorizer.hpp"
#include "cedar/json/entities.hpp"
#include "cedar/json/value.hpp"
#include "cedar/policy_set.hpp"
#include "core/json/parse.hpp"

namespace cedar_conformance {

namespace {

// Binary mode keeps the bytes as they are; the result is nullopt only when the stream cannot be
// opened.
std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string lower(std::string s) {
    // Going through unsigned char keeps negative chars out of std::tolower; lowercasing lets an
    // expected "Allow" or "ALLOW" match "allow".
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Ids from a list of strings or of {"policyId": ...} objects.
std::set<std::string> id_set(const hm::json::Value* list) {
    std::set<std::string> out;
    // A null or non-array list yields the empty set, so a request without `reason` or `errors`
    // expects none. Items that are neither strings nor objects with a string policyId are skipped.
    if (!list || !list->is_array()) return out;
    for (const auto& item : list->as_array()) {
        if (item.is_string()) {
            out.insert(item.as_string());
        } else if (const auto* o = item.if_object()) {
            if (const auto* id = o->find("policyId"); id && id->is_string()) out.insert(id->as_string());
        }
    }
    return out;
}

std::string show(const std::set<std::string>& ids) {
    std::string out = "[";
    // A size above 1 means an id follows the "[" already, so a separator is needed: {"a","b"}
    // gives "[a, b]" and the empty set gives "[]". The set's ordering makes the output stable for
    // comparison lines.
    for (const auto& id : ids) out += (out.size() > 1 ? ", " : "") + id;
    return out + "]";
}

// The tests were decided with their schema, under which an attribute of
// entity type may be written {"type": T, "id": I} without `__entity`. This
// engine parses schema-less, so the runner makes those references explicit:
// any object with exactly string "type" and "id" members becomes one.
void make_entity_refs_explicit(hm::json::Value& v) {
    if (auto* o = v.if_object()) {
        // An object that is already a lone __entity or __extn wrapper is left untouched, so the
        // contents of a reference are not wrapped a second time.
        if (o->size() == 1 && (o->contains("__entity") || o->contains("__extn"))) return;
        const auto* type = o->find("type");
        const auto* id = o->find("id");
        // Only exactly two members, both strings, qualify: {"type":"User","id":"alice"} becomes
        // {"__entity":{"type":"User","id":"alice"}}. An object with a third member is only
        // descended into.
        if (o->size() == 2 && type && id && type->is_string() && id->is_string()) {
            // The object is moved into the wrapper before `v` is reassigned, because `o` points
            // into `v`. The new wrapper is not descended.
            hm::json::Object ref{{"__entity", std::move(*o)}};
            v = std::move(ref);
            return;
        }
        // Other objects are walked member by member, so references nested in records and sets are
        // converted too.
        for (auto& m : *o) make_entity_refs_explicit(m.value);
    } else if (v.is_array()) {
        for (auto& item : v.as_array()) make_entity_refs_explicit(item);
    }
}

// Only each entity's `attrs` and `tags` are rewritten; its uid and parents stay as written. A
// non-array or a non-object entry is left alone.
void make_attribute_refs_explicit(hm::json::Value& entities) {
    if (!entities.is_array()) return;
    for (auto& e : entities.as_array()) {
        auto* o = e.if_object();
        if (!o) continue;
        if (auto* attrs = o->find("attrs")) make_entity_refs_explicit(*attrs);
        if (auto* tags = o->find("tags")) make_entity_refs_explicit(*tags);
    }
}

std::string request_name(const hm::json::Object& request, std::size_t index) {
    // A string description is used as the label; otherwise the label is the zero-based position,
    // e.g. "request 3".
    if (const auto* d = request.find("description"); d && d->is_string()) return d->as_string();
    return "request " + std::to_string(index);
}

// Principal, action and resource are all required and are converted in that order through a table
// of pointers into `request`. The first one missing or malformed ends the call with an error
// naming its key. Context is optional; without it the request keeps its default context.
std::expected<cedar::Request, std::string> make_request(const hm::json::Object& r) {
    cedar::Request request;
    struct Part {
        const char* key;
        cedar::EntityUid* target;
    } parts[] = {{"principal", &request.principal}, {"action", &request.action}, {"resource", &request.resource}};
    for (auto& p : parts) {
        const auto* j = r.find(p.key);
        if (!j) return std::unexpected(std::string("the request has no ") + p.key);
        auto uid = cedar::entity_uid_from_json(*j);
        if (!uid) return std::unexpected(std::string(p.key) + ": " + uid.error());
        *p.target = std::move(*uid);
    }
    if (const auto* c = r.find("context")) {
        auto ctx = cedar::context_from_json(*c);
        if (!ctx) return std::unexpected("context: " + ctx.error());
        request.context = std::move(*ctx);
    }
    return request;
}

}  // namespace

Outcome run_test_file(const std::filesystem::path& file, const std::filesystem::path& root) {
    Outcome out;
    const std::string name = file.string();
    // Charges `count` failures, but at least one, so a test with an empty or unreachable requests
    // array still counts as failed. It records a single mismatch line and returns a copy of the
    // outcome so far.
    auto fail_all = [&](std::size_t count, const std::string& why) {
        out.failed += std::max<std::size_t>(count, 1);
        out.mismatches.push_back(name + ": " + why);
        return out;
    };
    auto text = read_file(file);
    if (!text) return fail_all(1, "cannot read the file");
    auto json = hm::json::parse(*text);
    if (!json) return fail_all(1, "invalid JSON: " + json.error().to_string());
    const auto* test = json->if_object();
    const hm::json::Value* requests = test ? test->find("requests") : nullptr;
    if (!requests || !requests->is_array()) return fail_all(1, "no `requests` array");
    // Counted before the policies and entities are loaded, so that a load failure below fails each
    // request of the file.
    const std::size_t count = requests->as_array().size();

    const auto* policies_name = test->find("policies");
    const auto* entities_name = test->find("entities");
    if (!policies_name || !policies_name->is_string() || !entities_name || !entities_name->is_string())
        return fail_all(count, "`policies` and `entities` must name files");
    // Named files are resolved against `root`, not against the test file's own directory.
    auto policy_text = read_file(root / policies_name->as_string());
    if (!policy_text) return fail_all(count, "cannot read " + policies_name->as_string());
    auto policies = cedar::PolicySet::parse(*policy_text);
    if (!policies) return fail_all(count, "policies do not parse: " + policies.error().to_string());
    auto entity_text = read_file(root / entities_name->as_string());
    if (!entity_text) return fail_all(count, "cannot read " + entities_name->as_string());
    auto entity_json = hm::json::parse(*entity_text);
    if (!entity_json) return fail_all(count, "entities are not JSON: " + entity_json.error().to_string());
    // Only the presence of a `schema` key matters here; its content is never read.
    const bool has_schema = test->find("schema") != nullptr;
    if (has_schema) make_attribute_refs_explicit(*entity_json);
    auto entities = cedar::entities_from_json(*entity_json);
    if (!entities) return fail_all(count, "entities do not load: " + entities.error());

    // The index advances for non-object requests too, so the "request N" labels match positions in
    // the array.
    std::size_t index = 0;
    for (const auto& item : requests->as_array()) {
        const auto* r = item.if_object();
        if (!r) {
            out.failed++;
            out.mismatches.push_back(name + ": request " + std::to_string(index++) + " is not an object");
            continue;
        }
        const std::string label = name + " [" + request_name(*r, index++) + "]";
        // A copy, so rewriting its context leaves `r` intact; the expected decision, reasons and
        // errors are still read from `r`.
        hm::json::Object request_json = *r;
        if (has_schema)
            if (auto* c = request_json.find("context")) make_entity_refs_explicit(*c);
        auto request = make_request(request_json);
        if (!request) {
            out.failed++;
            out.mismatches.push_back(label + ": bad request: " + request.error());
            continue;
        }
        auto response = cedar::authorize(*policies, *request, *entities);

        std::string expected_decision;
        // A missing or non-string decision leaves the expectation empty, which never equals
        // "allow" or "deny", so such a request fails.
        if (const auto* d = r->find("decision"); d && d->is_string()) expected_decision = lower(d->as_string());
        const std::string decision = response.decision == cedar::Decision::Allow ? "allow" : "deny";
        std::set<std::string> reasons, errors;
        for (const auto& id : response.determining) reasons.insert(id.str());
        // Errors are compared by policy id only; their messages are appended below only when the
        // error sets differ.
        for (const auto& e : response.errors) errors.insert(e.policy.str());
        const auto expected_reasons = id_set(r->find("reason"));
        const auto expected_errors = id_set(r->find("errors"));

        std::string problems;
        if (decision != expected_decision) problems += " decision " + decision + ", expected " + expected_decision + ";";
        if (reasons != expected_reasons)
            problems += " reasons " + show(reasons) + ", expected " + show(expected_reasons) + ";";
        if (errors != expected_errors) {
            problems += " errors " + show(errors) + ", expected " + show(expected_errors) + ";";
            for (const auto& e : response.errors) problems += " (" + e.message + ")";
        }
        if (problems.empty()) {
            out.passed++;
        } else {
            out.failed++;
            out.mismatches.push_back(label + ":" + problems);
        }
    }
    return out;
}

}  // namespace cedar_conformance
