/*
 * Puts together VAST XML from fixed text and the caller's strings, so that trackers and media
 * point at a test's own server and the requested paths show what a player did. inlineVast() and
 * wrapperVast() give whole documents, while compactAd() gives a bare Ad element that the caller
 * joins with others inside a VAST root. Arguments are inserted unescaped, so they must already be
 * fit for an attribute or a CDATA section. `base` has no trailing slash, since the paths added to
 * it begin with one.
 */
#pragma once
// VAST documents shared by the parser tests, the ad service tests and the benchmark.

#include <string>

namespace ebtest {

// An InLine linear ad with three media files (a stream, an MP4 and a WebM); `base` prefixes every URI.
inline std::string inlineVast(const std::string& base, const std::string& skipoffset = "00:00:05",
                              const std::string& duration = "00:00:02.000") {
    // An empty offset drops the attribute, which in VAST makes the ad non-skippable. The leading
    // space belongs to the value because it is glued to the tag name. With both defaults the skip
    // point, 5 seconds, lies beyond the 2 second duration, so a test that wants to skip has to
    // pass a shorter offset or a longer duration.
    std::string skip = skipoffset.empty() ? "" : " skipoffset=\"" + skipoffset + "\"";
    // The XML declaration must be the very first characters, so the raw string opens right before
    // it. In endings such as [ERRORCODE]]]> the first bracket closes the macro, which the player
    // fills in, and the other two end the CDATA. Tracker paths repeat the event name except
    // progress-1s and close. With the default duration the quartiles fall at 0.5, 1 and 1.5
    // seconds, so midpoint and the progress event share a moment. The click-through address is
    // fixed and does not use `base`. The price has spaces around it, so a reader has to trim.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<VAST version="4.2" xmlns="http://www.iab.com/VAST">
  <Ad id="house-1" sequence="1">
    <InLine>
      <AdSystem version="1.0">Emberball test server</AdSystem>
      <AdTitle><![CDATA[Fire up the ball]]></AdTitle>
      <AdServingId>a532d16d-4d7f-4440-bd29-2ec0e693fc80</AdServingId>
      <Impression id="imp-1"><![CDATA[)" +
           base + R"(/track/impression?cb=[CACHEBUSTING]]]></Impression>
      <Error><![CDATA[)" +
           base + R"(/track/error?code=[ERRORCODE]]]></Error>
      <Pricing model="cpm" currency="USD"><![CDATA[ 25.00 ]]></Pricing>
      <Advertiser>Emberball</Advertiser>
      <Creatives>
        <Creative id="c-1" sequence="1" adId="ad-1">
          <UniversalAdId idRegistry="Ad-ID">EMB00001</UniversalAdId>
          <Linear)" +
           skip + R"(>
            <Duration>)" +
           duration + R"(</Duration>
            <TrackingEvents>
              <Tracking event="start"><![CDATA[)" +
           base + R"(/track/start]]></Tracking>
              <Tracking event="firstQuartile"><![CDATA[)" +
           base + R"(/track/firstQuartile]]></Tracking>
              <Tracking event="midpoint"><![CDATA[)" +
           base + R"(/track/midpoint]]></Tracking>
              <Tracking event="thirdQuartile"><![CDATA[)" +
           base + R"(/track/thirdQuartile]]></Tracking>
              <Tracking event="complete"><![CDATA[)" +
           base + R"(/track/complete]]></Tracking>
              <Tracking event="skip"><![CDATA[)" +
           base + R"(/track/skip]]></Tracking>
              <Tracking event="creativeView"><![CDATA[)" +
           base + R"(/track/creativeView]]></Tracking>
              <Tracking event="pause"><![CDATA[)" +
           base + R"(/track/pause]]></Tracking>
              <Tracking event="resume"><![CDATA[)" +
           base + R"(/track/resume]]></Tracking>
              <Tracking event="mute"><![CDATA[)" +
           base + R"(/track/mute]]></Tracking>
              <Tracking event="unmute"><![CDATA[)" +
           base + R"(/track/unmute]]></Tracking>
              <Tracking event="progress" offset="00:00:01"><![CDATA[)" +
           base + R"(/track/progress-1s]]></Tracking>
              <Tracking event="closeLinear"><![CDATA[)" +
           base + R"(/track/close]]></Tracking>
            </TrackingEvents>
            <VideoClicks>
              <ClickThrough id="click-1"><![CDATA[https://emberball.example/store]]></ClickThrough>
              <ClickTracking id="ct-1"><![CDATA[)" +
           base + R"(/track/click?at=[ADPLAYHEAD]]]></ClickTracking>
            </VideoClicks>
            <MediaFiles>
              <MediaFile id="m-1" delivery="streaming" type="application/x-mpegURL" width="1280" height="720"><![CDATA[)" +
           base + R"(/media/ad.m3u8]]></MediaFile>
              <MediaFile id="m-2" delivery="progressive" type="video/mp4" width="640" height="360" bitrate="300"><![CDATA[)" +
           base + R"(/media/ad.mp4]]></MediaFile>
              <MediaFile id="m-3" delivery="progressive" type="video/webm" width="1920" height="1080" bitrate="900"><![CDATA[)" +
           base + R"(/media/ad.webm]]></MediaFile>
            </MediaFiles>
          </Linear>
        </Creative>
      </Creatives>
      <Category authority="https://www.iabtechlab.com/categoryauthority">IAB9-30</Category>
      <Extensions>
        <Extension type="emberball"><Campaign id="winter"><![CDATA[Worlds one to four, five balls, one final boss.]]></Campaign></Extension>
        <Extension type="AdVerifications"><AdVerifications><Verification vendor="test"><JavaScriptResource apiFramework="omid" browserOptional="true"><![CDATA[)" +
           base + R"(/verify.js]]></JavaScriptResource></Verification></AdVerifications></Extension>
      </Extensions>
      <Description><![CDATA[A short look at the worlds of Emberball, their balls and their bosses.]]></Description>
    </InLine>
  </Ad>
</VAST>
)";
}

// One compact InLine ad: its impression is heard as /track/imp-<id>. An empty
// sequence makes it a standalone ad; an "application/javascript" media is VPAID only.
inline std::string compactAd(const std::string& base, const std::string& id, const std::string& sequence,
                             const std::string& mediaType = "video/mp4") {
    // Ads with a sequence form a pod, played in that order. Passing \"1\" gives sequence=\"1\" on
    // the Ad element; with an empty string the attribute is left out altogether, not written
    // empty.
    std::string seq = sequence.empty() ? "" : " sequence=\"" + sequence + "\"";
    // Marks the script as an interactive unit rather than a video, so a player that runs no VPAID
    // finds nothing playable in this ad.
    std::string api = mediaType == "application/javascript" ? " apiFramework=\"VPAID\"" : "";
    // The id serves as ad id, title, impression path and media path, so it has to be unique within
    // a test and plain enough for both XML and a URL. The media path has no file extension, which
    // leaves the type attribute as the only sign of the format. The impression is the only tracker
    // here.
    return "<Ad id=\"" + id + "\"" + seq + "><InLine><AdSystem>t</AdSystem><AdTitle>" + id +
           "</AdTitle><Impression><![CDATA[" + base + "/track/imp-" + id +
           "]]></Impression><Creatives><Creative><Linear><Duration>00:00:02</Duration><MediaFiles>"
           "<MediaFile delivery=\"progressive\" type=\"" +
           mediaType + "\" width=\"160\" height=\"90\"" + api + "><![CDATA[" + base + "/media/" + id +
           "]]></MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad>";
}

// One redirect: `next` is the full address of the document to fetch after this one, and `base`
// serves only the wrapper's own trackers. Letting `next` lead to another wrapper builds a chain,
// and to this same one a loop. Both parameters are strings and `base` comes second here, unlike in
// the functions above, so a swapped call still compiles.
inline std::string wrapperVast(const std::string& next, const std::string& base) {
    // The tracker paths differ from those of inlineVast(), /track/wrapper-start against
    // /track/start, so a test can see that a player reports to the wrapper as well as to the ad it
    // leads to. There is no media here; that has to come from the document at the end of the
    // chain.
    return R"(<VAST version="3.0"><Ad id="w"><Wrapper><AdSystem>w</AdSystem><VASTAdTagURI><![CDATA[)" + next +
           R"(]]></VASTAdTagURI><Impression><![CDATA[)" + base +
           R"(/track/wrapper-impression]]></Impression><Creatives><Creative><Linear><TrackingEvents><Tracking event="start"><![CDATA[)" +
           base +
           R"(/track/wrapper-start]]></Tracking></TrackingEvents></Linear></Creative></Creatives></Wrapper></Ad></VAST>)";
}

} // namespace ebtest
