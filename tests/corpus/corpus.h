#pragma once

// Bulgarian documents with planted personal data, for measuring the search and for the tests:
// seven kinds of document (court act, invoice, contract, application form with digit boxes,
// bank letter, e-mail printout, payroll table), each in three variants (a PDF with a text
// layer, a scan at 200 dpi, a phone photo), and beside every file its truth: each planted
// item, kept name and decoy with its boxes in page pixels of the page as the program holds it
// (a PDF page rendered at 150 dpi, an image as its pixels, a turned photo as viewers show it).
// Everything follows from a seed. Drawing text needs a QGuiApplication.

#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace inkveil::corpus {

enum class TDocumentKind { CourtAct, Invoice, Contract, Form, BankLetter, Email, Payroll };

inline constexpr std::array<TDocumentKind, 7> kAllDocuments = {
    TDocumentKind::CourtAct,   TDocumentKind::Invoice, TDocumentKind::Contract, TDocumentKind::Form,
    TDocumentKind::BankLetter, TDocumentKind::Email,   TDocumentKind::Payroll};

enum class TVariant {
    Text,  // a PDF written with its text layer
    Scan,  // grey, 200 dpi, skewed, speckled and a little blurred; PNG, or an image-only PDF
           // for a document of two pages
    Photo, // a colour JPEG of each page on a desk: perspective, uneven light; some stored
           // turned with an EXIF orientation
};

inline constexpr std::array<TVariant, 3> kAllVariants = {TVariant::Text, TVariant::Scan,
                                                         TVariant::Photo};

// "court-act", "invoice", "contract", "form", "bank-letter", "email", "payroll".
QString DocumentName(TDocumentKind document);
std::optional<TDocumentKind> DocumentByName(QStringView name);
// "text", "scan", "photo".
QString VariantName(TVariant variant);
std::optional<TVariant> VariantByName(QStringView name);

// The resolution at which the program renders a PDF page, and at which scans are drawn.
constexpr double kProgramDpi = 150;
constexpr double kScanDpi = 200;

// A stretch of printed text as the truth of one file records it.
struct TTruthMark {
    // Items: the kind's command-line name ("egn"); decoys: what they are ("case number"); kept
    // names: empty.
    QString kind;
    QString text;
    int page = 0;              // 0-based
    std::vector<QRectF> boxes; // page pixels, one per printed line
};

// A printed word and its box in page pixels.
struct TTruthWord {
    QString text;
    int page = 0;
    QRectF box;
};

// One file written, and what it holds.
struct TCorpusFile {
    QString path;
    QString truthPath; // the JSON beside it
    TDocumentKind document = TDocumentKind::CourtAct;
    bool mixed = false; // documents of every kind one after another (WriteLongText)
    TVariant variant = TVariant::Text;
    std::uint64_t seed = 0;
    // Page pixels of each page as the program holds it.
    std::vector<QSize> pageSizes;
    // A photo's EXIF orientation: 1, or 6 and 8 for pixels stored turned a quarter to the left
    // and to the right of the way viewers show them.
    int orientation = 1;
    std::vector<TTruthMark> items;
    std::vector<TTruthMark> kept;
    std::vector<TTruthMark> decoys;
    std::vector<TTruthWord> words;
    QStringList keep; // the names a run passes with --keep
};

// Makes the application object of Qt Gui that drawing text needs, unless there is one, and keeps
// it to the end of the process (offscreen when no platform is named).
void MakeGuiApplication();

// Writes the document in the variant into the folder (created when missing): one file, or
// for a photo of a two-page document one file per page, each with its truth. Files are named
// after the document, the seed and the variant ("court-act-1.text.pdf",
// "court-act-1.text.json"). Throws std::runtime_error when a file cannot be written.
std::vector<TCorpusFile> WriteDocument(TDocumentKind document, TVariant variant, std::uint64_t seed,
                                       const QString& folder);

// A text PDF of the page count: documents of every kind one after another, seeds from seed
// on, the last one cut at the count; its truth beside it. Throws std::runtime_error when it
// cannot be written.
TCorpusFile WriteLongText(int pages, std::uint64_t seed, const QString& path);

} // namespace inkveil::corpus
