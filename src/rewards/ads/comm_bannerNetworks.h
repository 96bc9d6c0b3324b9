// The board's banner: the networks of the remote list "bannerNetworks" are asked in turn, each
// failure passing the request down; Height tells the board how much room to keep for it.
#pragma once
#include <string>

namespace vendrix::comm_bannerNetworks {

void show(const std::string& position = "bottom");
void hide();
// Content units kept free at the bottom of the board.
double Height();
void pause();
void resume();

bool calledShowBanner();
// 1-based position in the waterfall.
std::size_t position();
void resetForNewRun();

} // namespace vendrix::comm_bannerNetworks
