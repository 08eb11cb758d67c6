#pragma once
// The plug-in's name and version: what the player lists, the main window's caption, and the start
// of the caption that reports a port that cannot be reached.
namespace kivrel {

inline constexpr char PluginTitle[] = "vis_Kivrel v1.2 by TORVAN-DQS";

}  // namespace kivrel
