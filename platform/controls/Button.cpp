/*
 * Keeps a button's title, title colour, image and background image per control state, in maps
 * whose lookup falls back to the normal state, and turns them into drawing. Every setter stores
 * its value and asks for a redisplay. layoutContent places the image left of the title inside a
 * box by the horizontal alignment, then moves each part by its own insets; fittedTitle applies the
 * line count and font shrinking to the title. imageRect, titleRect and draw lay out in the bounds
 * with fitting, while sizeThatFits lays out in an empty box without it and takes the union of the
 * shown parts.
 */
#include "platform/controls/Button.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"

#include <algorithm>
#include <cmath>

namespace pf {

namespace {
// A value sets the state's entry; no value erases it, so lookup falls back to the normal state's
// entry for that state.
template <class T> void store(std::map<ControlState, T>& values, ControlState state, const std::optional<T>& value)
{
    if (value)
        values[state] = *value;
    else
        values.erase(state);
}

// The text colour does not change measurement, so layoutContent builds this with black and draw
// rebuilds it with the current title colour.
TextStyle titleStyle(const Font& font, const Color& color, LineBreakMode lineBreak, int lines)
{
    TextStyle style;
    style.font = font;
    style.color = color;
    style.alignment = TextAlignment::Center;
    style.lineBreak = lineBreak;
    style.numberOfLines = lines;
    return style;
}

// The largest size in [low, high] (to a hundredth of a point) at which the
// wrapped text fits `room`; `low` when none does.
double sizeFittingHeight(std::string_view text, TextStyle style, Size room, double low, double high)
{
    // Each probe overwrites the font of `style`, which was taken by value, so the caller's style
    // keeps its size.
    auto fits = [&](double size) {
        style.font = style.font.withSize(size);
        return TextMeasurer::system().measure(text, style, room.width).height <= room.height;
    };
    // Checking both ends first means a title that fits at full size costs one measurement, and one
    // that fails even at `low` is still drawn at `low`.
    if (fits(high))
        return high;
    if (!fits(low))
        return low;
    // The search keeps `low` fitting and `high` failing. With low 10 and high 20, mid 15 becomes
    // low if it fits, else high, halving the gap until it is at most 0.01.
    while (high - low > 0.01) {
        double mid = (low + high) / 2;
        (fits(mid) ? low : high) = mid;
    }
    return low;
}

// NaN and infinities become 0, and finite values are clamped to plus or minus kMaxCoordinate.
double finiteOrZero(double v) { return std::isfinite(v) ? std::clamp(v, -kMaxCoordinate, kMaxCoordinate) : 0; }

EdgeInsets sanitized(const EdgeInsets& i)
{
    return {finiteOrZero(i.top), finiteOrZero(i.left), finiteOrZero(i.bottom), finiteOrZero(i.right)};
}

// How far the insets move a part placed under `alignment`.
Point shift(const EdgeInsets& i, ContentHorizontalAlignment alignment)
{
    // With left 10 and right 4 under centre alignment dx is 3; with top 6 and bottom 2 dy is 2.
    double dx = alignment == ContentHorizontalAlignment::Left    ? i.left
              : alignment == ContentHorizontalAlignment::Right ? -i.right
                                                               : (i.left - i.right) / 2;
    return {dx, (i.top - i.bottom) / 2};
}
}

Button::Button(const Rect& frame)
    : Control(frame)
{
}

// Looks up the exact state first, then Normal, and returns nullptr when neither has an entry.
// Highlighted with Selected (5) and no entry of its own shows Normal's value, not Highlighted's.
template <class T> const T* Button::lookup(const std::map<ControlState, T>& values, ControlState state)
{
    auto it = values.find(state);
    if (it == values.end())
        it = values.find(ControlStates::Normal);
    return it == values.end() ? nullptr : &it->second;
}

void Button::setTitle(const std::optional<std::string>& title, ControlState state)
{
    // Clearing the normal title also clears it for every state that has no title of its own.
    store(m_titles, state, title);
    setNeedsDisplay();
}

std::optional<std::string> Button::titleForState(ControlState state) const
{
    auto* t = lookup(m_titles, state);
    return t ? std::optional<std::string>(*t) : std::nullopt;
}

void Button::setTitleColor(const std::optional<Color>& color, ControlState state)
{
    store(m_titleColors, state, color);
    setNeedsDisplay();
}

Color Button::titleColorForState(ControlState state) const
{
    auto* c = lookup(m_titleColors, state);
    // With no colour for the state or for Normal the title is white.
    return c ? *c : Color::whiteColor();
}

void Button::setImage(const ImageRef& image, ControlState state)
{
    // A null image erases the entry in the same way as an empty optional.
    store(m_images, state, image ? std::optional<ImageRef>(image) : std::nullopt);
    setNeedsDisplay();
}

ImageRef Button::imageForState(ControlState state) const
{
    auto* i = lookup(m_images, state);
    return i ? *i : nullptr;
}

void Button::setBackgroundImage(const ImageRef& image, ControlState state)
{
    store(m_backgrounds, state, image ? std::optional<ImageRef>(image) : std::nullopt);
    setNeedsDisplay();
}

ImageRef Button::backgroundImageForState(ControlState state) const
{
    auto* i = lookup(m_backgrounds, state);
    return i ? *i : nullptr;
}

void Button::setTitleFont(const Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void Button::setTitleLineBreakMode(LineBreakMode mode)
{
    m_titleLineBreak = mode;
    setNeedsDisplay();
}

void Button::setTitleNumberOfLines(int lines)
{
    // Negative counts become 0.
    m_titleLines = std::max(lines, 0);
    setNeedsDisplay();
}

void Button::setTitleMinimumFontSize(double size)
{
    // Non-finite or negative sizes become 0, which turns shrinking off.
    m_titleMinimumFontSize = std::isfinite(size) ? std::max(size, 0.0) : 0;
    setNeedsDisplay();
}

void Button::setContentHorizontalAlignment(ContentHorizontalAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    m_titleInsets = sanitized(insets);
    setNeedsDisplay();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    m_imageInsets = sanitized(insets);
    setNeedsDisplay();
}

Button::ContentLayout Button::layoutContent(const Rect& box, bool fitTitle) const
{
    auto title = currentTitle();
    Size image = currentImage() ? currentImage()->size() : Size{};
    TextStyle style = titleStyle(m_font, Color::black(), m_titleLineBreak, m_titleLines);
    Size text;
    // Whatever does not fit is given up from the title's side.
    if (title && fitTitle)
        text = fittedTitle(*title, style,
                              {std::max(0.0, box.width() - image.width - m_titleInsets.left - m_titleInsets.right),
                               std::max(0.0, box.height() - m_titleInsets.top - m_titleInsets.bottom)});
    else if (title)
        text = TextMeasurer::system().measure(*title, style, 0);
    // Under centre alignment a 100-wide box at x 0 with a 60-wide pair starts it at 20, so the
    // image is at 20 and the title at 40 before insets move them.
    double total = image.width + text.width;
    double x = m_alignment == ContentHorizontalAlignment::Left    ? box.x()
             : m_alignment == ContentHorizontalAlignment::Right ? box.maxX() - total
                                                                : box.x() + (box.width() - total) / 2;
    Point imageShift = shift(m_imageInsets, m_alignment), titleShift = shift(m_titleInsets, m_alignment);
    ContentLayout layout;
    layout.hasImage = currentImage() != nullptr;
    layout.hasTitle = title.has_value();
    // Keeps the font fittedTitle may have shrunk, so draw uses the same size the layout was
    // measured with.
    layout.titleFont = style.font;
    layout.image = Rect(x + imageShift.x, box.y() + (box.height() - image.height) / 2 + imageShift.y, image.width,
                        image.height);
    layout.title = Rect(x + image.width + titleShift.x, box.y() + (box.height() - text.height) / 2 + titleShift.y,
                        text.width, text.height);
    return layout;
}

Size Button::fittedTitle(const std::string& title, TextStyle& style, Size room) const
{
    const TextMeasurer& measurer = TextMeasurer::system();
    double size = style.font.size();
    // Shrinking applies only with a positive minimum below the font's current size.
    bool shrinks = m_titleMinimumFontSize > 0 && m_titleMinimumFontSize < size;
    // One line: without shrinking the natural width is cut to the room; with it, measureShrinking
    // picks the size and the style takes that font.
    if (m_titleLines == 1) {
        if (!shrinks) {
            Size text = measurer.measure(title, style, 0);
            return {std::min(text.width, room.width), text.height};
        }
        TextMeasurer::Shrunk shrunk = measurer.measureShrinking(title, style, room.width, m_titleMinimumFontSize);
        style.font = style.font.withSize(shrunk.fontSize);
        return {std::min(shrunk.size.width, room.width), shrunk.size.height};
    }
    // Several lines: the font shrinks until the wrapped height fits the room's height, then the
    // text is wrapped at the room's width.
    if (shrinks)
        style.font = style.font.withSize(sizeFittingHeight(title, style, room, m_titleMinimumFontSize, size));
    Size text = measurer.measure(title, style, room.width);
    // Only the lines that fit are drawn; the rest is cut by the line break mode.
    return {std::min(text.width, room.width), std::min(text.height, room.height)};
}

Rect Button::imageRect() const
{
    ContentLayout layout = layoutContent(bounds(), true);
    return layout.hasImage ? layout.image : Rect();
}

Rect Button::titleRect() const
{
    ContentLayout layout = layoutContent(bounds(), true);
    return layout.hasTitle ? layout.title : Rect();
}

Size Button::sizeThatFits(Size) const
{
    // An empty box centres the pair on x 0. With a 20-wide image, a 50-wide title and title insets
    // left 10, right 0, the image spans -35 to -15 and the title -10 to 40, so the width is 75;
    // offsets thus widen the result.
    ContentLayout layout = layoutContent({}, false);
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool any = false;
    // Starting the bounds from the first shown part keeps the origin out of the union; with no
    // part shown the size comes from the background image alone.
    for (auto [shown, r] : {std::pair{layout.hasImage, layout.image}, std::pair{layout.hasTitle, layout.title}}) {
        if (!shown)
            continue;
        x0 = any ? std::min(x0, r.minX()) : r.minX();
        x1 = any ? std::max(x1, r.maxX()) : r.maxX();
        y0 = any ? std::min(y0, r.minY()) : r.minY();
        y1 = any ? std::max(y1, r.maxY()) : r.maxY();
        any = true;
    }
    Size background = currentBackgroundImage() ? currentBackgroundImage()->size() : Size{};
    return {std::max(x1 - x0, background.width), std::max(y1 - y0, background.height)};
}

void Button::draw(GraphicsContext& context, const Rect&)
{
    Rect box = bounds();
    // The background is stretched over the whole bounds and drawn first, so the image and title
    // lie on top.
    if (auto background = currentBackgroundImage(); background && background->bitmap())
        context.drawImage(*background->bitmap(), box);
    ContentLayout layout = layoutContent(box, true);
    if (auto image = currentImage(); image && image->bitmap())
        context.drawImage(*image->bitmap(), layout.image);
    // A title whose laid-out width is 0, such as when the image and insets use all the room, is
    // not drawn.
    if (auto title = currentTitle(); title && layout.title.width() > 0)
        drawText(context, *title, layout.title,
                 titleStyle(layout.titleFont, currentTitleColor(), m_titleLineBreak, m_titleLines));
    drawTouchGlow(context, box);
}

void Button::drawTouchGlow(GraphicsContext& context, const Rect& box) const
{
    if (!m_showsTouchWhenHighlighted || !isHighlighted())
        return;
    // Rings of faint white, smallest last, make a glow that fades outwards.
    Point centre { box.midX(), box.midY() };
    // Radii 20, 15, 10 and 5 are filled largest first with the same faint white, so the centre
    // gets four overlapping layers and the edge one.
    for (int ring = 4; ring >= 1; --ring) {
        double radius = kTouchGlowRadius * ring / 4;
        context.fillRoundedRect({ centre.x - radius, centre.y - radius, radius * 2, radius * 2 }, radius,
                                Color::white(1, 0.2));
    }
}

void Button::setShowsTouchWhenHighlighted(bool shows)
{
    // Setting the current value returns without asking for a redisplay.
    if (m_showsTouchWhenHighlighted == shows)
        return;
    m_showsTouchWhenHighlighted = shows;
    setNeedsDisplay();
}

void Button::setDimsWhenDisabled(bool dims)
{
    // Setting the current value returns without asking for a redisplay.
    if (m_dimsWhenDisabled == dims)
        return;
    m_dimsWhenDisabled = dims;
    setNeedsDisplay();
}

}
