#include "run/page_ahead.h"

#include <utility>

namespace tavrinel::run {

PageAhead::PageAhead(std::function<net::FetchResult()> fetch, PacerTurns& turns)
    : fetcher_([this, fetch = std::move(fetch), &turns] {
          turns.waitAndStart();
          fetched_ = fetch();
      }) {}

PageAhead::~PageAhead() {
    if (fetcher_.joinable()) {
        fetcher_.join();
    }
}

net::FetchResult PageAhead::take() {
    if (fetcher_.joinable()) {
        fetcher_.join();
    }
    return std::move(fetched_);
}

}  // namespace tavrinel::run
