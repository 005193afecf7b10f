/*
 * Runs a local Python HTTP server as a child process that answers every request with one
 * configured status and body, optionally hangs, and checks for the given Basic credentials. The
 * constructor writes the body file, starts the process and reads the port from the first line it
 * prints; address() builds the URL from that port; requests() reads back the log the server wrote.
 * writeNewsServiceFile writes the XML that points the plug-in at such an address.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <juce_events/juce_events.h>

#include <vector>

/** A stand-in for the maker's news service: runs tests/newsfeed/news_server.py on
    127.0.0.1 with one configured answer and reads back the requests it saw. */
class NewsServer
{
public:
    /* The comma expression creates the folder during member initialisation; members initialise in
       declaration order, folder before log, so the folder exists before the body file is written. */
    NewsServer (const juce::File& parent, int status, const juce::String& body, bool hang = false,
                const juce::String& credentials = "listener:s3cret!")
        : folder (parent.getNonexistentChildFile ("news-server", "", false)),
          log ((folder.createDirectory(), folder.getChildFile ("requests.log")))
    {
        const auto bodyFile = folder.getChildFile ("body.json");
        bodyFile.replaceWithText (body);
        juce::StringArray args { "python3", HOLLOWTIDE_NEWS_SERVER, log.getFullPathName(), juce::String (status),
                                 bodyFile.getFullPathName(), "--expect-auth", "Basic " + juce::Base64::toBase64 (credentials) };
        if (hang)
            args.add ("--hang");

        if (process.start (args, juce::ChildProcess::wantStdOut))
        {
            juce::String line;
            char c = 0;
            /* Reads one byte at a time up to the first newline or the end of output; that line
               carries the port, and if the start fails port keeps its default of 0. */
            while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
                line += c;
            port = line.getIntValue();
        }
    }

    /* Killing the process also ends a server started with --hang, which would otherwise never
       exit. */
    ~NewsServer() { process.kill(); }

    juce::String address() const { return "http://127.0.0.1:" + juce::String (port); }

    std::vector<juce::var> requests() const
    {
        std::vector<juce::var> result;
        /* The log holds one JSON value per line; blank lines are skipped. */
        for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
            if (line.isNotEmpty())
                result.push_back (juce::JSON::parse (line));
        return result;
    }

    int port = 0;

private:
    juce::File folder, log;
    juce::ChildProcess process;
};


/** Writes the news service setting into a settings folder. */
inline void writeNewsServiceFile (const juce::File& settingsFolder, const juce::String& address,
                                  const juce::String& credentials = "listener:s3cret!",
                                  const juce::String& tag = "hollowtide")
{
    /* The folder has to exist before writeTo can create the file inside it. */
    settingsFolder.createDirectory();
    juce::XmlElement service ("NEWS_SERVICE");
    service.setAttribute ("address", address);
    service.setAttribute ("path", "/v1/news");
    service.setAttribute ("credentials", credentials);
    service.setAttribute ("tag", tag);
    service.writeTo (settingsFolder.getChildFile ("newsservice.xml"));
}
