#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <vector>

namespace inkveil {

// Shows the busy pointer over a few widgets, set in the order given, for the lifetime of
// the object; each widget gets its former pointer back, in the same order, however the
// scope is left.
class TBusyPointer {
public:
    explicit TBusyPointer(std::initializer_list<QWidget*> widgets);
    ~TBusyPointer();
    TBusyPointer(const TBusyPointer&) = delete;
    TBusyPointer& operator=(const TBusyPointer&) = delete;

private:
    struct Saved {
        QPointer<QWidget> widget;
        bool wasSet; // its own pointer, rather than its parent's
        QCursor cursor;
    };
    std::vector<Saved> FSaved;
};

} // namespace inkveil
