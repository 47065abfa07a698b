#include "collect/collection_run.h"

#include <optional>

#include "collect/concurrent_link_resolver.h"
#include "collect/link_resolver.h"
#include "collect/pacer_turns.h"
#include "collect/page_ahead.h"
#include "collect/results_page_parser.h"
#include "collect/text_to_int.h"
#include "collect/ui_texts.h"
#include "net/page_fetcher.h"
#include "text/charset_converter.h"
#include "text/find_text.h"
#include "text/replace_text.h"
#include "text/url_encode.h"

namespace tavrinel::collect {
namespace {

// A fetched page as system text, cut at its first NUL byte; outcome tells how the fetch went.
text::Text PageText(net::FetchResult fetched, net::TransferOutcome& outcome) {
    outcome = std::move(fetched.outcome);
    text::Text page = text::ConvertCharset(fetched.body);
    if (const auto nul = page.find('\0'); nul != text::Text::npos) {
        page.resize(nul);
    }
    return page;
}

text::Text FetchPageText(const text::Text& url, net::TransferOutcome& outcome) {
    return PageText(net::PageFetcher::fetchWithOutcome(url), outcome);
}

}  // namespace

CollectionRun::CollectionRun(RunControls& controls, ResultsList& results,
                             CollectionSettings settings, RunActivity* activity)
    : controls_(&controls),
      results_(&results),
      settings_(std::move(settings)),
      activityToken_(activity != nullptr ? activity->enter() : RunActivity::Token()) {}

RunEnd CollectionRun::run() {
    const text::Text keyword = controls_->keywordText();
    const text::Text encodedKeyword = text::UrlEncode(keyword, true, true);
    const std::int32_t pageCount = TextToInt(controls_->pageCountText());
    // Without this, a new run's first page number would be compared with the number the
    // previous run left and taken for the last page.
    controls_->resetPageCounter();
    const RunEnd end = collect(encodedKeyword, pageCount);
    activityToken_.release();
    controls_->setStartButtonCaption(ui::StartCaption());
    controls_->showMessage(ui::RunStoppedMessage());
    return end;
}

RunEnd CollectionRun::collect(const text::Text& encodedKeyword, std::int32_t pageCount) {
    text::Text url = settings_.searchUrlTemplate;
    if (text::FindText(url, ui::KeywordPlaceholder()) == text::kNotFound) {
        return RunEnd::kNoPlaceholder;
    }
    url = text::ReplaceText(url, ui::KeywordPlaceholder(), encodedKeyword);
    text::Text page = FetchPageText(url, lastPageOutcome_);

    LinkResolver resolver(*results_);
    PacerTurns turns(settings_.pacer);
    text::TextList entries;
    // 64-bit so that a page count of INT32_MAX cannot overflow the counter.
    for (std::int64_t i = 1; i <= pageCount; ++i) {
        if (controls_->stopRequested()) {
            return RunEnd::kStopped;
        }
        ResultsPageParser::extractEntries(page, entries);
        if (i == 1) {
            controls_->setWindowCaption(ui::WindowTitle() + "  " +
                                        ResultsPageParser::extractResultCount(page));
        }
        const ResultsPageParser::NextPageLink next = ResultsPageParser::extractNextPageLink(page);
        const bool concurrent = settings_.parallel > 1;
        // The page after this one is the page one request at a time would fetch next; with
        // several requests it comes in while this page's links resolve.
        std::optional<PageAhead> ahead;
        if (concurrent && next.linkCount != 0) {
            ahead.emplace(settings_.searchSiteRoot + next.link, turns);
        }
        if (concurrent) {
            ConcurrentLinkResolver(*results_, settings_.parallel, turns).resolveAll(entries);
        } else {
            for (const text::Text& entry : entries) {
                resolver.resolve(entry);
            }
        }
        if (next.linkCount == 0) {
            controls_->showMessage(ui::NoPagerLinkMessage());
            return RunEnd::kNoPagerLink;
        }
        url = settings_.searchSiteRoot + next.link;
        page = ahead ? PageText(ahead->take(), lastPageOutcome_)
                     : FetchPageText(url, lastPageOutcome_);
        controls_->raisePageFeedback(ResultsPageParser::pageNumberOf(url));
    }
    return RunEnd::kPageCountReached;
}

}  // namespace tavrinel::collect
