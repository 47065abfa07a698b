#pragma once

#include <stdexcept>

namespace tavrinel::store {

// A results database that cannot be opened, read or written, or an export from one that failed.
// what() is a complete sentence in UTF-8 naming the file, fit to show the user as it stands.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tavrinel::store
