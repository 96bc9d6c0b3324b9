#include "app/first_scenes.h"

#include "screens/scene_board.h"
#include "screens/scene_books.h"
#include "screens/scene_main_menu.h"
#include "screens/scene_page.h"
#include "screens/scene_reference.h"

namespace vendrix::app {

void registerGameScenes() {
    scene_main_menu::registerScene();
    scene_books::registerScenes();
    scene_page::registerScene();
    scene_reference::registerScene();
    scene_board::registerScene();
}

} // namespace vendrix::app
