/*
 * Talks to an X server through xcb: it reads the screen and window properties, and plays pointer
 * and keyboard input through the XTEST extension. The constructor connects, checks that the server
 * can be used and loads the key table; if a check fails it stores the reason in error_ and stops
 * there. Captures rely on the pixel format checked at that point, and typing relies on the key
 * table. Input methods end with sync, so the server has processed the events when they return.
 */
#include "XSession.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tam::test {

namespace {

// xcb replies are malloc'ed.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
// Owns a reply and frees it on every return path; a request that failed gives a null Reply.
template <class T>
using Reply = std::unique_ptr<T, Free>;

// Screens can only be reached by stepping through the list from the first. Null when the setup has
// no screen of that number.
const xcb_screen_t* screenNumber(const xcb_setup_t* setup, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < number && screens.rem; ++i)
        xcb_screen_next(&screens);
    return screens.rem ? screens.data : nullptr;
}

// The setup lists visuals under their depths, so each depth is searched for the root window's
// visual; its masks tell where the colour channels lie.
const xcb_visualtype_t* visualOf(const xcb_screen_t* screen)
{
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                return v.data;
    return nullptr;
}

} // namespace

XSession::XSession(const std::string& display)
{
    int number = 0;
    // xcb_connect returns a connection object even on failure, so the error has to be asked for
    // separately, and the destructor disconnects in that case too. The number receives the screen
    // named in the display string, such as 1 for ":0.1".
    connection_ = xcb_connect(display.c_str(), &number);
    if (xcb_connection_has_error(connection_)) {
        error_ = "cannot connect to the X display " + display;
        return;
    }
    const xcb_screen_t* screen = screenNumber(xcb_get_setup(connection_), number);
    if (!screen) {
        error_ = "the X display " + display + " has no screen " + std::to_string(number);
        return;
    }
    root_ = screen->root;
    screen_ = {0, 0, screen->width_in_pixels, screen->height_in_pixels};
    // This reply belongs to the connection's cache and must not be freed, hence no Reply around
    // it.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
    if (!xtest || !xtest->present) {
        error_ = "the X server has no XTEST extension";
        return;
    }
    if (!checkPixelFormat(screen))
        return;
    readKeyboardMapping();
    // A key held while a loaded machine is slow must not repeat.
    setAutoRepeat(false);
}

XSession::~XSession()
{
    if (connection_)
        xcb_disconnect(connection_);
}

// capture copies the server's bytes straight into 0xRRGGBB integers. That needs 32 bits per pixel,
// the low byte first and the usual channel masks; any other layout would give wrong colours, so it
// is refused here.
bool XSession::checkPixelFormat(const xcb_screen_t* screen)
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_visualtype_t* visual = visualOf(screen);
    bool thirtyTwoBits = false;
    // Depth and storage size are separate: a depth of 24 may be stored in 24 or 32 bits, and the
    // pixmap formats say which.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth)
            thirtyTwoBits = f.data->bits_per_pixel == 32;
    if (thirtyTwoBits && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST && visual &&
        visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff)
        return true;
    error_ = "the X screen's pixels are not 8-bit RGB in 32 bits (start the server with depth 24)";
    return false;
}

void XSession::readKeyboardMapping()
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    minKeycode_ = setup->min_keycode;
    // Both ends are included: keycodes 8 to 255 make 248. The protocol's lowest keycode is 8, so
    // the count fits in 8 bits.
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr));
    if (!mapping)
        return;
    perKeycode_ = mapping->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    // A flat table, perKeycode_ entries for each keycode from minKeycode_ on. Without a reply it
    // is not filled, and keyFor then finds nothing.
    keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
}

void XSession::setAutoRepeat(bool on)
{
    const uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
    xcb_change_keyboard_control(connection_, XCB_KB_AUTO_REPEAT_MODE, &mode);
    // No reply is awaited for this request, so it must be flushed or it could stay in the output
    // buffer.
    xcb_flush(connection_);
}

ScreenImage XSession::capture()
{
    ScreenImage image;
    Reply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, uint16_t(screen_.width),
                                          uint16_t(screen_.height), ~0u),
                            nullptr));
    const std::size_t count = std::size_t(screen_.width) * std::size_t(screen_.height);
    // A failed or short reply returns an empty image, which callers can test with empty();
    // checking the length first keeps the copy below within the reply.
    if (!reply || std::size_t(xcb_get_image_data_length(reply.get())) < count * 4)
        return image;
    image.width = screen_.width;
    image.height = screen_.height;
    image.pixels.resize(count);
    std::memcpy(image.pixels.data(), xcb_get_image_data(reply.get()), count * 4);
    // The top byte carries no colour and its content is not defined; clearing it lets equal
    // colours compare equal as whole integers.
    for (uint32_t& p : image.pixels)
        p &= 0xffffff;
    return image;
}

uint32_t XSession::atom(const char* name)
{
    // The 1 asks only for an atom that already exists. A name no client has used gives XCB_NONE,
    // which windowProperty turns into 0.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 1, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

uint32_t XSession::windowProperty(uint32_t window, uint32_t property)
{
    if (property == XCB_NONE)
        return 0;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // A property that is absent or not of type WINDOW comes back with no value, so the length is
    // checked before reading.
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

bool XSession::windowManagerRunning()
{
    return windowProperty(root_, atom("_NET_SUPPORTING_WM_CHECK")) != 0;
}

uint32_t XSession::activeWindow()
{
    return windowProperty(root_, atom("_NET_ACTIVE_WINDOW"));
}

// Geometry gives a position relative to the parent, which may be a window manager's frame;
// translating the window's origin to the root gives screen coordinates. A window destroyed
// meanwhile gives nothing.
std::optional<Rect> XSession::windowRect(uint32_t window)
{
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    return Rect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

// Popups are taken to be the viewable children of the root that bypass the window manager
// (override-redirect). The largest one of at least the minimum size wins; of equals, the first in
// the tree's order is kept.
std::optional<Rect> XSession::popupRect(Point minimum)
{
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return std::nullopt;
    std::optional<Rect> largest;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
        if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const std::optional<Rect> r = windowRect(children[i]);
        if (r && r->width >= minimum.x && r->height >= minimum.y &&
            (!largest || r->width * r->height > largest->width * largest->height))
            largest = r;
    }
    return largest;
}

void XSession::movePointer(Point to)
{
    // With detail 0 the coordinates are absolute on the root; 1 would make them relative to the
    // pointer.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(to.x), int16_t(to.y), 0);
    sync();
}

void XSession::button(MouseButton button, bool down)
{
    xcb_test_fake_input(connection_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    sync();
}

// Does not sync: chord and type send a whole sequence and then wait once for all of it.
void XSession::key(uint8_t code, bool down)
{
    xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// Searches the whole unshifted column before the shifted one. With 4 entries per keycode and a
// lowest keycode of 8, index 30 in column 1 is entry 121 and means keycode 38 with Shift.
std::optional<XSession::Key> XSession::keyFor(uint32_t keysym) const
{
    // The key that types it alone first, else the one that types it with Shift.
    for (int column = 0; column < std::min(perKeycode_, 2); ++column)
        for (std::size_t code = 0; code * std::size_t(perKeycode_) < keysyms_.size(); ++code)
            if (keysyms_[code * std::size_t(perKeycode_) + std::size_t(column)] == keysym)
                return Key{uint8_t(minKeycode_ + int(code)), column == 1};
    return std::nullopt;
}

bool XSession::chord(const std::vector<uint32_t>& keysyms)
{
    std::vector<uint8_t> codes;
    // All keys are looked up before any is pressed, so an unknown one returns false without
    // leaving others held down. The shifted flag is not used: a chord that needs Shift must name
    // it.
    for (uint32_t k : keysyms) {
        const std::optional<Key> found = keyFor(k);
        if (!found)
            return false;
        codes.push_back(found->code);
    }
    for (uint8_t code : codes)
        key(code, true);
    // Released in reverse order, so modifiers listed first stay down until the other keys are up.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        key(*code, false);
    sync();
    return true;
}

bool XSession::type(const std::string& text)
{
    const std::optional<Key> shift = keyFor(keysym::ShiftLeft);
    std::vector<Key> keys;
    // A printable ASCII character has the same number as its keysym, so it is looked up directly.
    // As in chord, nothing is sent unless the whole text can be typed.
    for (unsigned char c : text) {
        const std::optional<Key> found = keyFor(c);
        if (!found || (found->shifted && !shift))
            return false;
        keys.push_back(*found);
    }
    for (const Key& k : keys) {
        if (k.shifted)
            key(shift->code, true);
        key(k.code, true);
        key(k.code, false);
        if (k.shifted)
            key(shift->code, false);
    }
    sync();
    return true;
}

void XSession::sync()
{
    // The server handles a client's requests in order, so a reply to this small query means the
    // input sent before it has been processed. The answer itself is not needed, and freeing null
    // is harmless if none came.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

} // namespace tam::test
