// The preset of all personal data on generated Bulgarian documents with planted items: a
// court act and an application form with digit boxes, as text PDFs and as 200-dpi scans. An
// item is found when the marks cover nine tenths of each of its boxes; a mark is right when
// most of it lies on planted items (each grown by a third of its height: the truth holds the
// ink, a mark the line's height). The same rule as bench/personal/run, which scores every
// kind of document and photos too.

#include "corpus.h"
#include "findmark.h"
#include "magic.h"
#include "marklabel.h"

#include <QRegion>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace inkveil {
namespace {

using corpus::TCorpusFile;
using corpus::TDocumentKind;
using corpus::TVariant;

QRect Outward(const QRectF& box) {
    const int left = int(std::floor(box.left()));
    const int top = int(std::floor(box.top()));
    return QRect(left, top, int(std::ceil(box.right())) - left, int(std::ceil(box.bottom())) - top);
}

qint64 Area(const QRegion& region) {
    qint64 area = 0;
    for (const QRect& rect : region)
        area += qint64(rect.width()) * rect.height();
    return area;
}

// How much of the box the region covers, 0 to 1.
double CoveredShare(const QRect& box, const QRegion& by) {
    const qint64 whole = qint64(box.width()) * box.height();
    return whole > 0 ? double(Area(by.intersected(box))) / double(whole) : 0.0;
}

struct TScore {
    int items = 0;
    int found = 0;
    int marks = 0;
    int right = 0;
    int keptMarked = 0;
    std::string missed;
    double Recall() const { return items ? double(found) / items : 1.0; }
    double Precision() const { return marks ? double(right) / marks : 1.0; }
};

TScore Score(const TCorpusFile& file) {
    TMyMagic document;
    document.AddFile(file.path);
    TFindSettings settings;
    settings.identifiers.assign(kAllIdentifiers.begin(), kAllIdentifiers.end());
    settings.keep = file.keep;
    TDocumentText text;
    const std::vector<TMark> marks =
        MarksOf(SearchDocument(document, text, settings, nullptr), document.GetPageSizes(), {});

    TScore score;
    const auto marked = [&](int page) {
        QRegion region;
        for (const TMark& mark : marks)
            if (mark.page == page)
                region += mark.rect;
        return region;
    };
    for (const auto& item : file.items) {
        const QRegion region = marked(item.page);
        bool found = true;
        for (const QRectF& box : item.boxes)
            found = found && CoveredShare(Outward(box), region) >= 0.9;
        ++score.items;
        score.found += found ? 1 : 0;
        if (!found)
            score.missed += item.kind.toStdString() + ": " + item.text.toStdString() + "\n";
    }
    for (const TMark& mark : marks) {
        QRegion planted;
        for (const auto& item : file.items)
            if (item.page == mark.page)
                for (const QRectF& box : item.boxes) {
                    const double pad = box.height() / 3;
                    planted += Outward(box.adjusted(-pad, -pad, pad, pad));
                }
        ++score.marks;
        score.right += CoveredShare(mark.rect, planted) > 0.5 ? 1 : 0;
    }
    for (const auto& kept : file.kept) {
        const QRegion region = marked(kept.page);
        for (const QRectF& box : kept.boxes)
            score.keptMarked += CoveredShare(Outward(box), region) >= 0.25 ? 1 : 0;
    }
    return score;
}

struct TSearchCase {
    TDocumentKind document;
    TVariant variant;
    double recall;
    double precision;
};

TEST(PersonalSearch, PlantedItemsAreFoundAndLittleElse) {
    corpus::MakeGuiApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::vector<TSearchCase> cases = {
        {TDocumentKind::CourtAct, TVariant::Text, 0.97, 0.95},
        {TDocumentKind::Form, TVariant::Text, 0.97, 0.95},
        {TDocumentKind::CourtAct, TVariant::Scan, 0.90, 0.90},
        // The form's e-mail, typed on a ruled line, is misread ("ivan_ _s@qmail com"): 9 of 10.
        {TDocumentKind::Form, TVariant::Scan, 0.80, 0.90},
    };
    for (const TSearchCase& c : cases) {
        for (const TCorpusFile& file : corpus::WriteDocument(c.document, c.variant, 1, folder.path())) {
            SCOPED_TRACE(file.path.toStdString());
            const TScore score = Score(file);
            std::printf("%s: recall %.3f (%d/%d), precision %.3f (%d/%d)\n",
                        qPrintable(file.path.section(u'/', -1)), score.Recall(), score.found,
                        score.items, score.Precision(), score.right, score.marks);
            EXPECT_GE(score.Recall(), c.recall) << score.missed;
            EXPECT_GE(score.Precision(), c.precision);
            EXPECT_EQ(score.keptMarked, 0);
        }
    }
}

} // namespace
} // namespace inkveil
