#include "store/identity_counts.h"

#include "text/without_credentials.h"

namespace tavrinel::store {

std::string WithoutCredentials(std::string_view name) { return text::WithoutCredentials(name); }

}  // namespace tavrinel::store
