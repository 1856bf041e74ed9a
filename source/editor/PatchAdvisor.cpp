#include "editor/PatchAdvisor.h"

// The rule table is not built yet: no suggestions.

namespace velunk::advisor
{

std::vector<Suggestion> advise (const PatchGraph&, const KeyOf&, const End&, const std::vector<End>&, int)
{
    return {};
}

} // namespace velunk::advisor
