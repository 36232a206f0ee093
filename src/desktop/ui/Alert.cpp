/*
 * Keeps one replaceable callback for the whole program; while it is empty, playing the alert does
 * nothing.
 */
#include "ui/Alert.h"

#include <utility>

namespace sonavell {
namespace {

std::function<void()>& alertSound()
{
    static std::function<void()> play;
    return play;
}

} // namespace

void setAlertSound(std::function<void()> play)
{
    alertSound() = std::move(play);
}

void playAlertSound()
{
    if (alertSound())
        alertSound()();
}

} // namespace sonavell
