#pragma once

// The user interface's answers to what the layers below it ask of it. The toast overlay answers
// the notices of models and controllers (it becomes the notice sink when it is installed over
// the root); the dialog service built here answers their card requests (cards::CardService).
namespace ui_services {

// Fills the current app context's card slot (ServiceSlot<cards::CardService>) with the card
// service. The application root calls it when it is built; test scenes call it where they build
// screens. Further calls change nothing.
void install();

}  // namespace ui_services
