#include "app/quillforge_app.h"

int main(int argc, char** argv) {
    qf::CQuillforgeApp app(argc, argv);
    return app.InitInstance();
}
