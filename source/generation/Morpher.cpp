#include "generation/Morpher.h"

VelunkProcessor::Morpher::Morpher (VelunkProcessor& owner) : processor (&owner) {}

// The timer stops before the lists go, and no knob is moved.
VelunkProcessor::Morpher::~Morpher()
{
    stopTimer();
}

void VelunkProcessor::Morpher::timerCallback() {}
