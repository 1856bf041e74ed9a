#include "generation/Animator.h"

VelunkProcessor::Animator::Animator (VelunkProcessor& owner) : processor (&owner) {}

// Deleting the animator leaves every knob where it was last set.
VelunkProcessor::Animator::~Animator()
{
    stopTimer();
}

void VelunkProcessor::Animator::timerCallback() {}
