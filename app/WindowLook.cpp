/*
 * Builds the port's play and stop pictures in the look's tool ink.
 */
#include "WindowLook.h"

#include "ToolIcons.h"

QIcon WindowLook::OpenPortIcon() const {
    return toolicons::Play(ToolInk());
}

QIcon WindowLook::ClosePortIcon() const {
    return toolicons::Stop(ToolInk());
}
