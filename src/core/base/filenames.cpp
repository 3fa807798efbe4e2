#include "filenames.h"

namespace inkveil {

namespace {

bool IsSeparator(QChar c) {
    return c == u'\\' || c == u'/' || c == u':';
}

} // namespace

QString ExtractFileName(const QString& name) {
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (IsSeparator(name[i]))
            return name.mid(i + 1);
    }
    return name;
}

QString ExtractFileExt(const QString& name) {
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (IsSeparator(name[i]))
            return {};
        if (name[i] == u'.')
            return name.mid(i);
    }
    return {};
}

bool IsPdfName(const QString& name) {
    QString ext = ExtractFileExt(name);
    for (QChar& c : ext) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return ext == u".PDF";
}

std::string Utf8(const QString& name) {
    return name.toUtf8().toStdString();
}

} // namespace inkveil
