#include "collect/collection_run.h"

#include <algorithm>
#include <string>
#include <vector>

#include "collect/current_page_reader.h"
#include "collect/link_resolver.h"
#include "collect/page_counter.h"
#include "collect/results_page_parser.h"
#include "collect/text_to_int.h"
#include "collect/ui_texts.h"
#include "collect/verification_backoff.h"
#include "collect/verification_check.h"
#include "net/page_fetcher.h"
#include "text/charset_converter.h"
#include "text/find_text.h"
#include "text/replace_text.h"
#include "text/url_encode.h"

namespace tavrinel::collect {
namespace {

// A fetched body as system text, cut at its first NUL byte.
text::Text PageText(const text::ByteBuffer& body) {
    text::Text page = text::ConvertCharset(body);
    if (const auto nul = page.find('\0'); nul != text::Text::npos) {
        page.resize(nul);
    }
    return page;
}

// The rows rows first..rowCount-1 of the list, as a page hands them to a recorder.
std::vector<ResultRow> RowsFrom(const ResultsList& results, int first) {
    std::vector<ResultRow> rows;
    for (int row = first; row < results.rowCount(); ++row) {
        rows.push_back({results.cell(row, kIdColumn), results.cell(row, kTitleColumn),
                        results.cell(row, kLandingUrlColumn), results.cell(row, kDomainColumn)});
    }
    return rows;
}

}  // namespace

CollectionRun::CollectionRun(RunControls& controls, ResultsList& results,
                             CollectionSettings settings, RunActivity* activity)
    : controls_(&controls),
      results_(&results),
      settings_(std::move(settings)),
      activityToken_(activity != nullptr ? activity->enter() : RunActivity::Token()) {}

RunEnd CollectionRun::run(const text::Text& startUrl, std::int32_t pagesDone) {
    const text::Text keyword = controls_->keywordText();
    const text::Text encodedKeyword = text::UrlEncode(keyword, true, true);
    const std::int32_t pageCount = TextToInt(controls_->pageCountText());
    // Without this, a new run's first page number would be compared with the number the
    // previous run left and taken for the last page.
    controls_->resetPageCounter();
    const RunEnd end = collect(encodedKeyword, pageCount, startUrl, pagesDone);
    activityToken_.release();
    controls_->setStartButtonCaption(ui::StartCaption());
    controls_->showMessage(ui::RunStoppedMessage());
    return end;
}

std::optional<text::Text> CollectionRun::fetchPage(const text::Text& url, std::int64_t pageNumber,
                                                   bool useBackoff) {
    for (;;) {
        if (!WaitForTurn(hooks_.pacer, hooks_.interrupt)) {
            return std::nullopt;
        }
        net::FetchResult fetched = net::PageFetcher::fetchWithOutcome(url);
        lastPageOutcome_ = std::move(fetched.outcome);
        if (hooks_.backoff == nullptr || !useBackoff) {
            return PageText(fetched.body);
        }
        const std::string_view body(fetched.body.data(), fetched.body.size());
        if (!IsVerificationPage(lastPageOutcome_.finalUrl, ReadCurrentPage(body))) {
            hooks_.backoff->pageAnswered();
            return PageText(fetched.body);
        }
        if (!hooks_.backoff->waitBeforeAskingAgain("page " + std::to_string(pageNumber))) {
            const bool interrupted = hooks_.interrupt != nullptr && hooks_.interrupt->load();
            blocked_ = !interrupted;
            if (interrupted) {
                return std::nullopt;
            }
            return PageText(fetched.body);
        }
    }
}

RunEnd CollectionRun::ended(RunEnd end, KeywordEnd keywordEnd, std::string_view cause) {
    if (hooks_.recorder != nullptr && !hooks_.recorder->keywordEnded(keywordEnd, cause)) {
        return RunEnd::kRecordFailed;
    }
    return end;
}

RunEnd CollectionRun::collect(const text::Text& encodedKeyword, std::int32_t pageCount,
                              const text::Text& startUrl, std::int32_t pagesDone) {
    text::Text url = startUrl;
    if (url.empty()) {
        url = settings_.searchUrlTemplate;
        if (text::FindText(url, ui::KeywordPlaceholder()) == text::kNotFound) {
            return RunEnd::kNoPlaceholder;
        }
        url = text::ReplaceText(url, ui::KeywordPlaceholder(), encodedKeyword);
        pagesDone = 0;
    }
    blocked_ = false;
    const auto stoppedOrDone = [this] {
        const bool interrupted = hooks_.interrupt != nullptr && hooks_.interrupt->load();
        return ended(RunEnd::kStopped, interrupted ? KeywordEnd::kInterrupted : KeywordEnd::kDone,
                     {});
    };
    std::optional<text::Text> fetched = fetchPage(url, std::int64_t{pagesDone} + 1, true);
    if (!fetched) {
        return stoppedOrDone();
    }
    text::Text page = std::move(*fetched);
    // The page counter's number as the run reports it, so that a page is known to be the
    // last before it is recorded; a resumed run reports its first page as the one before did.
    std::int32_t shownNumber = 0;
    if (pagesDone > 0) {
        shownNumber = ResultsPageParser::pageNumberOf(url);
        controls_->raisePageFeedback(shownNumber);
    }

    LinkResolver resolver(*results_);
    resolver.setPacer(hooks_.pacer, hooks_.interrupt);
    text::TextList entries;
    // 64-bit so that a page count of INT32_MAX cannot overflow the counter.
    for (std::int64_t i = std::int64_t{pagesDone} + 1; i <= pageCount; ++i) {
        if (blocked_) {
            return ended(RunEnd::kBlocked, KeywordEnd::kBlocked, "verification");
        }
        if (controls_->stopRequested()) {
            return stoppedOrDone();
        }
        const int firstRow = results_->rowCount();
        ResultsPageParser::extractEntries(page, entries);
        if (i == 1) {
            controls_->setWindowCaption(ui::WindowTitle() + "  " +
                                        ResultsPageParser::extractResultCount(page));
        }
        for (const text::Text& entry : entries) {
            resolver.resolve(entry);
        }
        const ResultsPageParser::NextPageLink next = ResultsPageParser::extractNextPageLink(page);
        if (next.linkCount == 0) {
            if (hooks_.recorder != nullptr && results_->rowCount() > firstRow &&
                !hooks_.recorder->pageDone(static_cast<int>(i), RowsFrom(*results_, firstRow), {},
                                           true)) {
                return RunEnd::kRecordFailed;
            }
            controls_->showMessage(ui::NoPagerLinkMessage());
            return ended(RunEnd::kNoPagerLink,
                         results_->rowCount() > firstRow ? KeywordEnd::kDone : KeywordEnd::kFailed,
                         "no pager link");
        }
        url = settings_.searchSiteRoot + next.link;
        const std::int32_t nextNumber = ResultsPageParser::pageNumberOf(url);
        const bool lastPage = i == pageCount || DecidePageFeedback(shownNumber, nextNumber) ==
                                                    PageFeedback::kLastPage;
        if (hooks_.recorder != nullptr &&
            !hooks_.recorder->pageDone(static_cast<int>(i), RowsFrom(*results_, firstRow), url,
                                       lastPage)) {
            return RunEnd::kRecordFailed;
        }
        shownNumber = std::max(shownNumber, nextNumber);
        // The page after the last is only read for the page counter: not worth a cool-down.
        fetched = fetchPage(url, i + 1, !lastPage);
        if (!fetched) {
            return lastPage ? RunEnd::kStopped : stoppedOrDone();
        }
        page = std::move(*fetched);
        controls_->raisePageFeedback(nextNumber);
    }
    return RunEnd::kPageCountReached;
}

}  // namespace tavrinel::collect
