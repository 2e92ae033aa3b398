// A named look for cells and headers: back colour, fore colour and font, each optional. Colours are
// the old colour numbers: 0x00BBGGRR, or 0x800000nn for the system colour nn.
#pragma once

#include "platform/widgets/SSFontSpec.h"
#include "platform/widgets/SSGridHost.h"
#include <QString>
#include <cstdint>
#include <optional>

class SSStyleSet {
public:
    SSStyleSet(SSGridHost* host, const QString& name) : host_(host), name_(name) {}
    SSStyleSet(const SSStyleSet&) = delete;
    SSStyleSet& operator=(const SSStyleSet&) = delete;

    const QString& Name() const { return name_; }
    std::optional<std::uint32_t> BackColor() const { return back_; }
    void setBackColor(std::uint32_t colour);
    std::optional<std::uint32_t> ForeColor() const { return fore_; }
    void setForeColor(std::uint32_t colour);
    const SSFontSpec& Font() const { return font_; }
    void setFont(const SSFontSpec& font);
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setFontBold(bool bold);
    void setFontItalic(bool italic);

    void detach() { host_ = nullptr; }

private:
    void changed()
    {
        if (host_)
            host_->styleSetsChanged();
    }

    SSGridHost* host_;
    QString name_;
    std::optional<std::uint32_t> back_;
    std::optional<std::uint32_t> fore_;
    SSFontSpec font_;
};
