/*
 * Keeps the component ownership tree, where each component registers with its owner and deletes
 * its children when destroyed, and panel state whose setters tell an attached view only about real
 * changes.
 */
#include "platform/Panel.h"

#include <algorithm>

namespace zarvo {

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner)
{
    if (FOwner)
        FOwner->FComponents.push_back(this);
}

TComponent::~TComponent()
{
    // Children remove themselves from FComponents as they go.
    while (!FComponents.empty())
        delete FComponents.back();
    // Unregistering lets an owner that is destroying this component see its list shrink, so the
    // owner's loop ends.
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::RemoveComponent(TComponent* child)
{
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), child), FComponents.end());
}

void TComponent::SetDesigning(bool designing)
{
    if (designing)
        FComponentState |= csDesigning;
    else
        FComponentState &= ~static_cast<std::uint32_t>(csDesigning);
}

void TComponent::Loaded()
{
    // Only csLoading is cleared; csDesigning stays as it was.
    FComponentState &= ~static_cast<std::uint32_t>(csLoading);
}

void TCustomPanel::SetCaption(const std::string& caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    if (FView)
        FView->CaptionChanged(FCaption);
}

void TCustomPanel::SetVisible(bool visible)
{
    if (visible == FVisible)
        return;
    FVisible = visible;
    if (FView)
        FView->VisibleChanged(FVisible);
}

void TCustomPanel::Update()
{
    if (FView)
        FView->RepaintNow();
}

} // namespace zarvo
