/*
 * Derives a policy's PolicyAnalysis from substring and whitespace-token scans of its text, then
 * from its JSON metadata and, when it parsed, its annotations. The text scans give the principal
 * and resource types, the scope references, the context keys, a complexity score and an intent
 * hint. Metadata lists are joined with the text-derived categories and requirements, and both
 * lists are then sorted and deduplicated. The annotations give the enforcement effect,
 * attenuation, forbid flag and obligations. Only a failure to read obligations makes the analysis
 * fail.
 */
#include "core/policy/policy_analysis.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "core/json/white_space.hpp"

namespace hm::policy {
namespace {

bool contains(std::string_view text, std::string_view pattern) { return text.find(pattern) != std::string_view::npos; }

bool contains_any(std::string_view text, std::initializer_list<std::string_view> patterns) {
    return std::any_of(patterns.begin(), patterns.end(), [&](std::string_view p) { return contains(text, p); });
}

// The first of User, Agent, Service and Bot found as "Type::" or after "principal is " wins, in
// list order rather than text order. Group and Role are tried only after them, and User is the
// fallback. For example, text holding both "Group::admins" and "User::bob" gives User.
std::string principal_type(std::string_view text) {
    constexpr std::array<std::string_view, 4> kEntityPrincipals = {"User", "Agent", "Service", "Bot"};
    for (std::string_view type : kEntityPrincipals) {
        const std::string scoped = std::string(type) + "::";
        const std::string is_test = "principal is " + std::string(type);
        if (contains(text, scoped) || contains(text, is_test)) return std::string(type);
    }
    if (contains(text, "Group::")) return "Group";
    if (contains(text, "Role::")) return "Role";
    return "User";
}

// The first listed type found as "Type::" or after "resource is " wins, in list order rather than
// text order. For example, text with "File::a" and "Tool::b" gives Tool. Resource, listed last, is
// also the fallback.
std::string resource_type(std::string_view text) {
    constexpr std::array<std::string_view, 16> kResourceTypes = {
        "Tool",     "API",  "Model",    "Memory", "Conversation", "Prompt",  "Workflow", "Secret",
        "Webhook", "Database", "File", "Document", "Photo",     "Album", "Connect",  "Resource",
    };
    for (std::string_view type : kResourceTypes) {
        if (contains(text, std::string(type) + "::") || contains(text, "resource is " + std::string(type)))
            return std::string(type);
    }
    return "Resource";
}

// Starts at 2 when && or || appears, else 1, and adds one per listed pattern present, however
// often it occurs. It adds one for any comparison, one for "forbid" and one for three or more "(".
// The parts can reach 12, so the cap at 10 matters. For example, "forbid(principal, action,
// resource) when { context.x == 1 };" scores 1, plus one each for "context.", "==" and "forbid":
// 4.
std::uint8_t complexity(std::string_view text) {
    unsigned score = contains_any(text, {"&&", "||"}) ? 2 : 1;
    for (std::string_view pattern : {"!", "in ", "is ", "context.", "principal.", "resource.", "action."})
        score += contains(text, pattern) ? 1 : 0;
    score += contains_any(text, {">=", "<=", "=="}) ? 1 : 0;
    score += contains(text, "forbid") ? 1 : 0;
    score += std::count(text.begin(), text.end(), '(') >= 3 ? 1 : 0;
    return static_cast<std::uint8_t>(std::min(score, 10u));
}

bool mentions_intent(std::string_view text) {
    return contains_any(text, {"declare_intent", "execute_with_intent", "Intent::", "IntentCategory::", "context.intent"});
}

// Only string elements of an array are taken. A missing key, a value that is not an array, and
// elements that are not strings are all skipped silently.
void append_strings(const json::Object& metadata, std::string_view key, std::vector<std::string>& out) {
    const json::Value* value = metadata.find(key);
    if (value == nullptr || !value->is_array()) return;
    for (const json::Value& element : value->as_array())
        if (element.is_string()) out.push_back(element.as_string());
}

struct CategoryRow {
    std::string_view snake, camel;
    std::initializer_list<std::string_view> tags;
};

// A row hits when either spelling appears, but the category is always recorded in snake form. For
// example, "FinancialOperation" adds "financial_operation" and both of its tags. Repeats are left
// for sort_unique to remove.
void add_category_hits(std::string_view text, std::vector<std::string>& categories, std::vector<std::string>& tags) {
    static const CategoryRow kRows[] = {
        {"customer_support", "CustomerSupport", {}},
        {"data_analysis", "DataAnalysis", {}},
        {"content_generation", "ContentGeneration", {}},
        {"system_administration", "SystemAdministration", {"requires_justification"}},
        {"financial_operation", "FinancialOperation", {"requires_justification", "requires_approval"}},
        {"security_compliance", "SecurityCompliance", {"requires_justification"}},
    };
    for (const CategoryRow& row : kRows) {
        if (!contains(text, row.snake) && !contains(text, row.camel)) continue;
        categories.emplace_back(row.snake);
        for (std::string_view tag : row.tags) tags.emplace_back(tag);
    }
}

// Only one level is tagged, and critical wins over high. The level words are looked for anywhere
// in the text, not just next to risk_level.
void add_risk_and_approval_tags(std::string_view text, std::vector<std::string>& tags) {
    if (contains(text, "risk_level")) {
        if (contains_any(text, {"critical", "Critical"})) {
            tags.emplace_back("max_risk_level:critical");
        } else if (contains_any(text, {"high", "High"})) {
            tags.emplace_back("max_risk_level:high");
        }
    }
    if (contains_any(text, {"human_approved", "approved_by"})) tags.emplace_back("requires_approval");
}

void sort_unique(std::vector<std::string>& texts) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

}  // namespace

// Each matching token is kept whole, punctuation included. A token holding both forms is listed
// twice, once by each pass.
std::vector<std::string> collect_scope_refs(std::string_view text, std::string_view prefix) {
    const std::string scoped = std::string(prefix) + "::";
    const std::string dotted = std::string(prefix) + ".";
    const std::vector<std::string_view> tokens = white_space_tokens(text);
    std::vector<std::string> refs;
    for (std::string_view token : tokens)
        if (contains(token, scoped)) refs.emplace_back(token);
    for (std::string_view token : tokens)
        if (contains(token, dotted)) refs.emplace_back(token);
    return refs;
}

// The fixed names can repeat what the token pass finds. For example, "context.time.hour" yields
// "time" twice, since keys are not deduplicated. A token such as "(context.ip" does not begin with
// "context." and is missed by the token pass.
std::vector<std::string> collect_context_keys(std::string_view text) {
    std::vector<std::string> keys;
    if (contains(text, "context.time")) keys.emplace_back("time");
    if (contains(text, "context.location")) keys.emplace_back("location");
    if (contains(text, "context.emergency")) keys.emplace_back("emergency");
    constexpr std::string_view kContext = "context.";
    for (std::string_view token : white_space_tokens(text)) {
        if (!token.starts_with(kContext)) continue;
        const std::string_view rest = token.substr(kContext.size());
        // The name ends at the next dot or at the end of the token. For example,
        // "context.risk.level" gives "risk", and "context.x)" gives "x)".
        const std::string_view key = rest.substr(0, rest.find('.'));
        if (!key.empty()) keys.emplace_back(key);
    }
    return keys;
}

Result<PolicyAnalysis> analyze_policy(const Policy& policy, const std::optional<ParsedPolicyFacts>& facts) {
    const std::string_view text = policy.code;
    PolicyAnalysis analysis;
    analysis.principal_type = principal_type(text);
    analysis.action_type = "Action";
    analysis.resource_type = resource_type(text);
    analysis.principal_refs = collect_scope_refs(text, "principal");
    analysis.action_refs = collect_scope_refs(text, "action");
    analysis.resource_refs = collect_scope_refs(text, "resource");
    analysis.context_keys = collect_context_keys(text);
    analysis.complexity = complexity(text);
    analysis.intent_required = mentions_intent(text);

    if (const json::Object* metadata = policy.metadata.if_object()) {
        append_strings(*metadata, "intent_categories", analysis.intent_categories);
        // A boolean in the metadata overrides the text's intent hint either way. A value of any
        // other type leaves the hint as it is.
        if (const json::Value* required = metadata->find("intent_required"); required && required->is_bool())
            analysis.intent_required = required->as_bool();
        append_strings(*metadata, "intent_constraints", analysis.requirements);
    }
    // The text hits are added after the metadata entries, and the sorting that follows makes the
    // final lists ascending and distinct whatever their source order.
    add_category_hits(text, analysis.intent_categories, analysis.requirements);
    add_risk_and_approval_tags(text, analysis.requirements);
    sort_unique(analysis.intent_categories);
    sort_unique(analysis.requirements);

    // Without parsed facts, the effect, attenuation and obligations stay empty and is_forbid stays
    // false.
    if (facts) {
        analysis.enforcement_effect = read_enforcement_effect(facts->annotations);
        // Attenuation is read only when the effect is Attenuate; otherwise it stays empty.
        if (analysis.enforcement_effect == EnforcementEffect::Attenuate)
            analysis.attenuation = read_attenuation(facts->annotations);
        analysis.is_forbid = facts->is_forbid;
        auto obligations = read_obligations(facts->annotations, policy.id, facts->is_forbid);
        if (!obligations) return std::unexpected(std::move(obligations.error()));
        analysis.obligations = std::move(*obligations);
    }
    analysis.policy_id = policy.id;
    analysis.active = policy.active;
    return analysis;
}

}  // namespace hm::policy
