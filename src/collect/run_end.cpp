/*
 * Gives each early-end cause the fixed ASCII word used for it in logs, the database and --jsonl.
 */
#include "collect/run_end.h"

namespace tavrinel::collect {

std::string_view EndCauseName(EndCause cause) {
    switch (cause) {
        case EndCause::kNone:
            return "";
        case EndCause::kNetwork:
            return "network";
        case EndCause::kHttp:
            return "http";
        case EndCause::kVerification:
            return "verification";
        case EndCause::kNoResults:
            return "no-results";
        case EndCause::kUnrecognised:
            return "unrecognised";
        case EndCause::kNoPagerLink:
            return "no-pager-link";
        case EndCause::kForeignNextPage:
            return "foreign-next-page";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from a stored
    // integer; it reads like kNone.
    return "";
}

}  // namespace tavrinel::collect
