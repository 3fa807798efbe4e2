// Long documents are shared among Ghostscript processes in series of pages whose lists
// Ghostscript accepts, each page rendered once and put back in its place.

#include "fixtures.h"
#include "ghostscript.h"
#include "magic.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using inkveil::InterleavedSeries;
using inkveil::MaxPageListLength;
using inkveil::PageSelection;
using inkveil::PageSeries;

TEST(PageList, EveryPageOnceInListsGhostscriptAccepts) {
    struct Case {
        int count;
        int lanes;
    };
    for (const Case c : {Case{1, 1}, Case{5, 2}, Case{37, 3}, Case{515, 2}, Case{1030, 2},
                         Case{1100, 2}, Case{1100, 8}, Case{10000, 2}, Case{10000, 8}}) {
        SCOPED_TRACE(testing::Message() << c.count << " pages in " << c.lanes << " lanes");
        const std::vector<PageSeries> series = InterleavedSeries(c.count, c.lanes);
        ASSERT_EQ(int(series.size()), std::min(c.count, c.lanes));
        std::vector<int> seen(std::size_t(c.count) + 1, 0);
        int total = 0;
        for (const PageSeries& s : series) {
            for (const QString& option : PageSelection(s))
                EXPECT_LE(option.size(), MaxPageListLength) << option.left(80).toStdString();
            int previous = 0;
            for (int i = 0; i < s.Count(); ++i) {
                const int page = s.Page(i);
                ASSERT_GE(page, 1);
                ASSERT_LE(page, c.count);
                EXPECT_GT(page, previous) << "Ghostscript renders a list in page order";
                previous = page;
                ++seen[std::size_t(page)];
            }
            total += s.Count();
        }
        EXPECT_EQ(total, c.count);
        for (int page = 1; page <= c.count; ++page)
            ASSERT_EQ(seen[std::size_t(page)], 1) << "page " << page;
    }
}

TEST(PageList, ShortDocumentsTakeEveryNthPageAndLongOnesBlocks) {
    // Single pages while the list is short: the processes share the cost of every kind of page.
    const std::vector<PageSeries> short_ = InterleavedSeries(100, 2);
    EXPECT_EQ(short_[1].block, 1);
    EXPECT_EQ(PageSelection(short_[1]).join(QLatin1Char(' ')).left(24),
              QStringLiteral("-sPageList=2,4,6,8,10,12"));
    EXPECT_EQ(short_[1].Text(), "pages 2, 4, ..., 100");

    const std::vector<PageSeries> long_ = InterleavedSeries(10000, 2);
    ASSERT_GT(long_[0].block, 1);
    const int b = long_[0].block;
    EXPECT_TRUE(PageSelection(long_[1])
                    .join(QLatin1Char(' '))
                    .startsWith(QStringLiteral("-sPageList=%1-%2,%3-%4,")
                                    .arg(b + 1)
                                    .arg(2 * b)
                                    .arg(3 * b + 1)
                                    .arg(4 * b)));
    EXPECT_EQ(long_[0].Text().substr(0, 8 + std::to_string(b).size()),
              "pages 1-" + std::to_string(b));

    // One lane: a plain range.
    EXPECT_EQ(PageSelection(InterleavedSeries(10000, 1)[0]),
              QStringList({QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=10000")}));
}

// A PDF of more pages than a list of single pages can name opens whole, every page in its
// place: page n (from 0) is filled with the grey 5 (n % 50) and measures 8 + (n / 50) % 20 by
// 8 + n / 1000 points. (10,000 pages, the most a document takes, read the same way; they take
// Ghostscript over a minute, and the lists are checked above.)
TEST(PageList, LongDocumentsOpenWholeInOrder) {
    constexpr int count = 1100;
    const auto width = [](int n) { return 8 + (n / 50) % 20; };
    const auto height = [](int n) { return 8 + n / 1000; };
    std::vector<fixtures::RawPage> pages;
    for (int n = 0; n < count; ++n) {
        const QByteArray grey = QByteArray::number((n % 50) * 5 / 255.0, 'f', 6);
        pages.push_back({double(width(n)), double(height(n)),
                         grey + " g 0 0 " + QByteArray::number(width(n)) + " " +
                             QByteArray::number(height(n)) + " re f"});
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    fixtures::WriteAll(path, fixtures::RawPdf(pages));

    inkveil::TMyMagic document;
    document.AddFile(path);
    ASSERT_EQ(document.GetPageCount(), count);
    for (int n = 0; n < count; ++n) {
        const QSize size = document.GetPageSize(n);
        ASSERT_EQ(size, QSize(qRound(width(n) * 150 / 72.0), qRound(height(n) * 150 / 72.0)))
            << "page " << n + 1;
        const int grey = document.GetPixel(n, size.width() / 2, size.height() / 2).red8();
        ASSERT_NEAR(grey, (n % 50) * 5, 2) << "page " << n + 1;
    }
}
