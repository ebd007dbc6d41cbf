#pragma once
// The full web engine for the browser pane (TWebBrowser). A program that
// wants it calls UseWebEngine once at its start, before any window exists;
// the engine itself starts with the first page a pane shows.

// Offers the engine to the browser panes. Running as root the engine's
// sandbox is off (it refuses to start otherwise); where no graphics
// hardware can be used it draws in software.
void UseWebEngine();
