// The component and panel bases that the compression component descends
// from. They hold the state the component relies on (caption, visibility,
// designing flag) and tell an attached view when to repaint; the core library
// itself draws nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo {

enum TComponentStateFlag : std::uint32_t {
    csLoading = 1u << 0,
    csDesigning = 1u << 1,
};

class TComponent {
public:
    explicit TComponent(TComponent* AOwner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const noexcept { return FOwner; }
    std::uint32_t ComponentState() const noexcept { return FComponentState; }
    void SetDesigning(bool designing);

    // Called after the properties have been read from a form resource.
    virtual void Loaded();

private:
    void RemoveComponent(TComponent* child);

    TComponent* FOwner;
    std::vector<TComponent*> FComponents; // owned: destroyed with the owner
    std::uint32_t FComponentState = 0;
};

// What a window-system view of a panel implements; the panel calls it.
class IPanelView {
public:
    virtual ~IPanelView() = default;
    virtual void CaptionChanged(const std::string& caption) = 0;
    virtual void VisibleChanged(bool visible) = 0;
    // Repaint now, without waiting for the next pass of the message loop.
    virtual void RepaintNow() = 0;
};

class TCustomPanel : public TComponent {
public:
    explicit TCustomPanel(TComponent* AOwner) : TComponent(AOwner) {}

    const std::string& Caption() const noexcept { return FCaption; }
    void SetCaption(const std::string& caption);

    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool visible);

    // Repaints the control at once when a view is attached.
    void Update();

    // A view attaches itself to show the panel; nullptr detaches.
    void SetView(IPanelView* view) noexcept { FView = view; }
    IPanelView* View() const noexcept { return FView; }

private:
    std::string FCaption;
    bool FVisible = true;
    IPanelView* FView = nullptr;
};

} // namespace zarvo
