/*
 * Puts the wait pointer on the given widgets and, on destruction, gives each surviving widget back
 * its own pointer or its parent's.
 */
#include "busypointer.h"

namespace inkveil {

TBusyPointer::TBusyPointer(std::initializer_list<QWidget*> widgets) {
    FSaved.reserve(widgets.size());
    for (QWidget* w : widgets) {
        FSaved.push_back({w, w->testAttribute(Qt::WA_SetCursor), w->cursor()});
        w->setCursor(Qt::WaitCursor);
    }
}

TBusyPointer::~TBusyPointer() {
    for (const Saved& s : FSaved) {
        if (!s.widget)
            continue;
        if (s.wasSet)
            s.widget->setCursor(s.cursor);
        else
            s.widget->unsetCursor();
    }
}

} // namespace inkveil
