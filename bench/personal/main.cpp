// inkveil_corpus: writes the corpus of Bulgarian documents with planted personal data that
// bench/personal/run measures the search on, each file with its truth beside it.
//
// Usage: inkveil_corpus [--seed N] [--copies N] [--documents NAME,...] [--variants NAME,...]
//                       [--long PAGES] FOLDER
//   --seed N        the first seed (default 1); copy k of each document has seed N + k
//   --copies N      documents of each kind (default 1)
//   --documents     court-act, invoice, contract, form, bank-letter, email, payroll (default all)
//   --variants      text, scan, photo (default all)
//   --long PAGES    also long-PAGES.pdf: a text PDF of that many pages, every kind in turn
// Prints a line for each file written: its path, a tab, its truth's path.
// Exit status: 0 done, 1 a file could not be written, 2 bad arguments.

#include "corpus.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

using namespace inkveil::corpus;

namespace {

struct TArguments {
    std::uint64_t seed = 1;
    int copies = 1;
    std::vector<TDocumentKind> documents{kAllDocuments.begin(), kAllDocuments.end()};
    std::vector<TVariant> variants{kAllVariants.begin(), kAllVariants.end()};
    int longPages = 0;
    QString folder;
};

int Usage(const QString& reason) {
    std::fprintf(stderr,
                 "inkveil_corpus: %s\n"
                 "usage: inkveil_corpus [--seed N] [--copies N] [--documents NAME,...] "
                 "[--variants NAME,...] [--long PAGES] FOLDER\n",
                 reason.toUtf8().constData());
    return 2;
}

template <class T, class ByName>
bool ParseList(const QString& text, std::vector<T>& into, ByName byName) {
    into.clear();
    for (const QString& name : text.split(u',', Qt::SkipEmptyParts)) {
        const std::optional<T> value = byName(name);
        if (!value)
            return false;
        into.push_back(*value);
    }
    return !into.empty();
}

} // namespace

int main(int argc, char* argv[]) {
    // Text is drawn with the system's fonts; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QStringList arguments = QGuiApplication::arguments();
    arguments.removeFirst();

    TArguments given;
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        const QString& argument = arguments[k];
        const bool hasValue = k + 1 < arguments.size();
        const QString value = hasValue ? arguments[k + 1] : QString();
        bool ok = true;
        if (argument == u"--seed" && hasValue) {
            given.seed = value.toULongLong(&ok);
            ++k;
        } else if (argument == u"--copies" && hasValue) {
            given.copies = value.toInt(&ok);
            ok = ok && given.copies > 0;
            ++k;
        } else if (argument == u"--long" && hasValue) {
            given.longPages = value.toInt(&ok);
            ok = ok && given.longPages > 0;
            ++k;
        } else if (argument == u"--documents" && hasValue) {
            ok = ParseList(value, given.documents, DocumentByName);
            ++k;
        } else if (argument == u"--variants" && hasValue) {
            ok = ParseList(value, given.variants, VariantByName);
            ++k;
        } else if (argument.startsWith(u'-')) {
            return Usage(QStringLiteral("unknown option or missing value: %1").arg(argument));
        } else if (given.folder.isEmpty()) {
            given.folder = argument;
        } else {
            return Usage(QStringLiteral("one folder only: %1").arg(argument));
        }
        if (!ok)
            return Usage(QStringLiteral("%1: \"%2\" is not accepted").arg(argument, value));
    }
    if (given.folder.isEmpty())
        return Usage(QStringLiteral("no folder given"));

    try {
        auto print = [](const TCorpusFile& file) {
            std::printf("%s\t%s\n", file.path.toUtf8().constData(),
                        file.truthPath.toUtf8().constData());
        };
        for (int copy = 0; copy < given.copies; ++copy)
            for (TDocumentKind document : given.documents)
                for (TVariant variant : given.variants)
                    for (const TCorpusFile& file : WriteDocument(
                             document, variant, given.seed + std::uint64_t(copy), given.folder))
                        print(file);
        if (given.longPages > 0)
            print(
                WriteLongText(given.longPages, given.seed,
                              given.folder + QStringLiteral("/long-%1.pdf").arg(given.longPages)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "inkveil_corpus: %s\n", error.what());
        return 1;
    }
    return 0;
}
