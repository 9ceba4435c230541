#include "app/pages/controllers/user_controller.h"
