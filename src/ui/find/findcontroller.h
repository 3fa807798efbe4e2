#pragma once

// The find folder of the windows: the find and mark panel and its controller. Built on view,
// desktop, work, the session and the core; reaches the window only through TFindHost.

#include "findmark.h"
#include "seams.h"
#include "documentsession.h"

#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace inkveil {

class TFindPanel;

// What the find controller asks of the window it serves.
struct TFindHost {
    // The window its questions and messages belong to.
    QWidget* window = nullptr;
    // Ends the brush gesture under way before the pages are read or burned.
    std::function<void()> finishStroke;
    // Shows the page and the place of the hit, its boxes outlined (see OutlineOn).
    std::function<void(const TFindHit& hit)> showHit;
    // Shows the current page again (after a burn, or when the outline changed).
    std::function<void()> showPage;
    // A note over the page area that goes by itself.
    std::function<void(const QString& text)> showNotice;
    // The colour marks are burned in: red in bits 0-7, green 8-15, blue 16-23.
    std::function<std::uint32_t()> markColour;
};

// The find and mark panel's work: reading the pages' text through the session, listing
// the hits, outlining the chosen one on its page and burning the ticked ones as one step of
// the history. Every handler runs inside the error guard.
class TFindController : public QObject {
    Q_OBJECT
public:
    TFindController(TFindPanel& panel, TDocumentSession& session, TDesktop& desktop,
                    TFindHost host, QObject* parent = nullptr);

    // The boxes to outline on the page (page pixels): the chosen hit's, when it is there.
    std::vector<QRect> OutlineOn(int page) const;
    // The document's pages were replaced, cleared or added to: the hits and the outline no
    // longer hold.
    void DocumentChanged();
    // The panel was shown or hidden; hidden, it takes its outline with it.
    void PanelShown(bool shown);

    // The panel's buttons and its hit list (index: into the panel's hits, -1 for none).
    void Search();
    void Check();
    void Mark();
    void Load();
    void Save();
    void HitSelect(int index);

private:
    // Reads the pages' text as the mode says, finds what the panel asks for and lists it;
    // false when nothing was searched (nothing to find, a wrong expression, no pages).
    bool FindAndList(TReadMode mode);
    void SetOutline(int page, std::vector<QRect> boxes);
    template <class F> void Guarded(F&& handler);

    TFindPanel& FPanel;
    TDocumentSession& FSession;
    TDesktop& FDesktop;
    TFindHost FHost;
    int FOutlinePage = -1;
    std::vector<QRect> FOutlineBoxes;
};

} // namespace inkveil
